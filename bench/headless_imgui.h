#pragma once
// A headless ImGui context for the benchmarks that compare against ImGui: no settings file, the
// display of the given size, and the font atlas built, as a renderer back end would before the
// first frame. The context is current for the object's lifetime.

#include <imgui.h>

namespace tsr::bench {

class HeadlessImGui {
 public:
  HeadlessImGui(float width, float height) : context_(ImGui::CreateContext()) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(width, height);
    io.IniFilename = nullptr;
    unsigned char* pixels = nullptr;
    int atlas_width = 0;
    int atlas_height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &atlas_width, &atlas_height);
  }
  ~HeadlessImGui() { ImGui::DestroyContext(context_); }
  HeadlessImGui(const HeadlessImGui&) = delete;
  HeadlessImGui& operator=(const HeadlessImGui&) = delete;

 private:
  ImGuiContext* context_;
};

}  // namespace tsr::bench
