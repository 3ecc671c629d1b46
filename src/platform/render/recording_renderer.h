#pragma once
// RecordingRenderer: the renderer stand-in. It answers the queries from the
// adapters, outputs and modes a host or test gives it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/render.h"

namespace tsr {

class RecordingRenderer : public Renderer {
 public:
  struct Output {
    std::vector<RenderDisplayMode> modes;
    std::optional<RenderNativeMode> native_mode;
  };
  struct Adapter {
    std::string name;
    std::vector<Output> outputs;
  };

  // Appends an adapter without outputs and returns it for filling in.
  Adapter& AddAdapter(const std::string& name);

  bool GetAdapterName(uint32_t adapter, std::string& name) const override;
  uint32_t GetAdapterCount() const override;
  uint32_t GetOutputCount(uint32_t adapter) const override;
  bool GetDisplayMode(uint32_t adapter, uint32_t output, uint32_t mode,
                      RenderDisplayMode* out) const override;
  bool GetNativeResolution(uint32_t adapter, uint32_t output, RenderNativeMode& out) const override;

  std::vector<Adapter> adapters;

 private:
  const Output* FindOutput(uint32_t adapter, uint32_t output) const;
};

}  // namespace tsr
