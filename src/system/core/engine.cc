#include "system/core/engine.h"

#include <atomic>
#include <bit>
#include <cstring>
#include <utility>

#include "system/strings/text.h"

namespace tsr {
namespace {

// Constant-initialised, so any thread may ask at any time, even from static
// constructors and destructors.
std::atomic<Engine*> g_engine{nullptr};

bool IsParamName(const char* word) {
  return word != nullptr && word[0] == '-' && word[1] != '\0';
}

}  // namespace

// A module that is nothing but a class registry.
class Engine::RegistryModule final : public EngineModule {
  TSR_TYPED_ITEM(RegistryModule, EngineModule);

 public:
  explicit RegistryModule(ModuleClassRegistry* registry) : registry_(registry) {}
  ModuleClassRegistry* GetClassRegistry() override { return registry_; }

 private:
  ModuleClassRegistry* registry_;
};

namespace {

// "A"-"Z" to "a"-"z", no other byte; without a branch, as names mix cases freely.
inline uint8_t FoldAsciiByte(char c) {
  const auto byte = static_cast<uint8_t>(c);
  return static_cast<uint8_t>(byte | (static_cast<uint8_t>(byte - 'A') < 26 ? 0x20 : 0));
}

// FoldAsciiByte on each byte of a word.
inline uint64_t FoldAsciiWord(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighBits = 0x80 * kOnes;
  const uint64_t low_seven = word & ~kHighBits;
  // Per byte (of the low seven bits, so no carry crosses a byte): the high bit is set when the
  // byte is at least 'A', and when it is above 'Z'.
  const uint64_t at_least_a = low_seven + (0x80 - 'A') * kOnes;
  const uint64_t above_z = low_seven + (0x7F - 'Z') * kOnes;
  const uint64_t upper = (at_least_a ^ above_z) & ~word & kHighBits;
  return word | (upper >> 2);
}

// Bytes from 0x80 up add negative values.
inline uint32_t FoldedSigned(char c) {
  return static_cast<uint32_t>(static_cast<int8_t>(FoldAsciiByte(c)));
}

}  // namespace

uint32_t CommandLineParamTraits::Hash(const char* name) {
  uint32_t hash = 0;
  if (name == nullptr) return hash;
  const size_t length = std::strlen(name);
  size_t i = 0;
  // Eight characters per step, folded together, with the powers of 37 (equal modulo 2^32), so
  // the multiplications do not form one long chain.
  constexpr uint32_t kP1 = 37u;
  constexpr uint32_t kP2 = kP1 * kP1;
  constexpr uint32_t kP3 = kP2 * kP1;
  constexpr uint32_t kP4 = kP3 * kP1;
  constexpr uint32_t kP5 = kP4 * kP1;
  constexpr uint32_t kP6 = kP5 * kP1;
  constexpr uint32_t kP7 = kP6 * kP1;
  constexpr uint32_t kP8 = kP7 * kP1;
  for (; i + 8 <= length; i += 8) {
    uint64_t word = 0;
    std::memcpy(&word, name + i, 8);
    word = FoldAsciiWord(word);
    static_assert(std::endian::native == std::endian::little,
                  "the first character is the lowest byte");
    const auto c = [word](int k) {
      return static_cast<uint32_t>(static_cast<int8_t>(static_cast<uint8_t>(word >> (8 * k))));
    };
    hash = hash * kP8 + c(0) * kP7 + c(1) * kP6 + c(2) * kP5 + c(3) * kP4 + c(4) * kP3 +
           c(5) * kP2 + c(6) * kP1 + c(7);
  }
  for (; i < length; ++i) hash = hash * 37 + FoldedSigned(name[i]);
  return hash;
}

bool CommandLineParamTraits::Equal(const DynStringBase& key, const char* name) {
  const char* text = key.data();
  if (text == name) return true;
  if (text == nullptr || name == nullptr) return false;
  // Equal under StrICmp: the same length (folding keeps every byte non-zero) and every folded
  // byte the same, eight at a time.
  const size_t length = key.Length();
  if (std::strlen(name) != length) return false;
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t a = 0;
    uint64_t b = 0;
    std::memcpy(&a, text + i, 8);
    std::memcpy(&b, name + i, 8);
    if (FoldAsciiWord(a) != FoldAsciiWord(b)) return false;
  }
  for (; i < length; ++i) {
    if (FoldAsciiByte(text[i]) != FoldAsciiByte(name[i])) return false;
  }
  return true;
}

Engine::Engine() = default;
Engine::~Engine() = default;

Engine* Engine::Get() {
  return g_engine.load(std::memory_order_acquire);
}

Engine* Engine::Install(Engine* engine) {
  return g_engine.exchange(engine, std::memory_order_acq_rel);
}

void Engine::ApplyDisplayMode(const DisplayMode& mode) {
  display_mode = mode;
}

void Engine::SaveScreenshot(const RenderTargetCopy& /*copy*/, const char* /*path*/) {}

void Engine::AddModule(EngineModule* module) {
  if (module != nullptr) modules_.Push(module);
}

void Engine::AddModuleClassRegistry(ModuleClassRegistry* registry) {
  if (registry == nullptr) return;
  own_modules_.push_back(std::make_unique<RegistryModule>(registry));
  AddModule(own_modules_.back().get());
}

BaseClass* Engine::FindClass(const ModuleClassRegistry* skip, const char* name) {
  if (name == nullptr) return nullptr;
  for (EngineModule* module : modules_) {
    ModuleClassRegistry* registry = module->GetClassRegistry();
    if (registry == nullptr || registry == skip) continue;
    if (BaseClass* found = registry->FindModuleClass(name)) return found;
  }
  return nullptr;
}

EngineModule* Engine::FindModule(uint32_t class_hash) {
  for (EngineModule* module : modules_) {
    if (module->IsA(class_hash)) return module;
  }
  return nullptr;
}

void Engine::AddEventHandler(EventHandler* handler) {
  if (handler == nullptr) return;
  CriticalSectionGuard guard(handler_lock_);
  handlers_.Push(handler);
}

void Engine::RemoveEventHandler(EventHandler* handler) {
  CriticalSectionGuard guard(handler_lock_);
  for (uint32_t i = 0; i < handlers_.Count(); ++i) {
    if (handlers_[i] == handler) {
      handlers_.RemoveAt(i);
      return;
    }
  }
}

void Engine::BroadcastEvent(Event& event) {
  {
    CriticalSectionGuard guard(handler_lock_);
    for (EventHandler* handler : handlers_) handler->OnEvent(event);
  }
  // Modules may broadcast or add handlers themselves, so they run unlocked.
  for (EngineModule* module : modules_) module->OnEvent(event);
}

void Engine::SetCommandLine(int argc, const char* const* argv) {
  command_line_.Clear();
  if (argv == nullptr) return;
  for (int i = 1; i < argc; ++i) {
    if (!IsParamName(argv[i])) continue;  // a stray word, or a lone "-"
    const char* name = argv[i] + 1;
    const char* value = "";
    if (i + 1 < argc && argv[i + 1] != nullptr && !IsParamName(argv[i + 1])) value = argv[++i];
    // Replaced in place, so that a lookup finds one answer: the last one given.
    if (DynStringBase* existing = command_line_.Get(name)) {
      *existing = value;
    } else {
      command_line_.Insert(DynStringBase(name), DynStringBase(value));
    }
  }
}

const char* Engine::GetCommandLineParam(const char* name) const {
  const DynStringBase* value = command_line_.Get(name);
  if (value == nullptr) return nullptr;
  // The empty engine string holds no text; a flag without a value still answers "".
  return value->data() != nullptr ? value->data() : "";
}

bool Engine::GetResolutionLimit(uint32_t& max_width, uint32_t& max_height) const {
  max_width = max_width_;
  max_height = max_height_;
  return resolution_limited_;
}

void Engine::SetResolutionLimit(uint32_t max_width, uint32_t max_height) {
  resolution_limited_ = true;
  max_width_ = max_width;
  max_height_ = max_height;
}

void Engine::ClearResolutionLimit() {
  resolution_limited_ = false;
  max_width_ = 0;
  max_height_ = 0;
}

DateTime Engine::GetLocalDateTime() const {
  DateTime now;
  if (local_clock != nullptr) {
    local_clock(&now);
    return now;
  }
  uint64_t file_time = 0;
  GetSystemFileTime(&file_time);
  FileTimeToLocalDateTime(file_time, &now);
  return now;
}

}  // namespace tsr
