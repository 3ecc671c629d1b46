#include "audio/project/audio_project_loader.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "audio/project/audio_output_state.h"
#include "audio/project/audio_variable_registry.h"
#include "audio/signals/builtin_signal_functions.h"
#include "audio/signals/iop_instance.h"
#include "audio/signals/item_kinds.h"
#include "audio/signals/signal_registries.h"
#include "system/io/file_system.h"
#include "system/log/log.h"

namespace tsr {
namespace {

using Limits = AudioProjectLimits;
using Tokens = std::vector<std::string_view>;

class ProjectParser {
 public:
  ProjectParser(AudioOutputStateRes& project, std::string* error)
      : project_(project), error_(error) {}

  bool Parse(std::string_view text);

 private:
  bool Fail(const std::string& why) {
    if (error_) *error_ = "line " + std::to_string(line_) + ": " + why;
    return false;
  }
  bool ParseLine(const Tokens& tokens);
  bool Output(const Tokens& t);
  bool Binding(const Tokens& t);
  bool Input(const Tokens& t);
  bool Op(const Tokens& t);
  bool OutSlot(const Tokens& t);
  bool Program(const Tokens& t);
  bool Poll(const Tokens& t);
  bool Signal(const Tokens& t);
  bool Variable(const Tokens& t);
  bool Item(const Tokens& t);
  bool Sound(const Tokens& t);
  bool Entry(const Tokens& t);
  bool Finish();

  bool Words(const Tokens& t, size_t& at, std::string_view stop, std::vector<uint16_t>& out);
  AudioInstanceData* Instance() {
    return project_.instances.empty() ? nullptr : &project_.instances.back();
  }
  bool Name(std::string_view token, std::string& out) {
    if (token.empty() || token.size() > Limits::kMaxNameBytes) return Fail("bad name");
    out.assign(token);
    return true;
  }

  AudioOutputStateRes& project_;
  std::string* error_;
  uint32_t line_ = 0;
  bool header_ = false;
};

template <class T>
bool Number(std::string_view token, T& out) {
  int base = 10;
  if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
    token.remove_prefix(2);
    base = 16;
  }
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), out, base);
  return ec == std::errc() && end == token.data() + token.size();
}

bool Float(std::string_view token, float& out) {
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), out);
  return ec == std::errc() && end == token.data() + token.size() && std::isfinite(out);
}

bool Word(std::string_view token, uint16_t& out) {
  uint32_t value = 0;
  if (!Number(token, value) || value > 0xFFFF) return false;
  out = static_cast<uint16_t>(value);
  return true;
}

int32_t ItemKindByName(std::string_view name) {
  for (uint32_t kind = 0; kind < iop::kItemKindCount; ++kind) {
    if (name == iop::GetItemKindName(static_cast<uint8_t>(kind))) return static_cast<int32_t>(kind);
  }
  return -1;
}

Tokens Split(std::string_view line) {
  Tokens tokens;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
    if (at >= line.size() || line[at] == '#') break;
    size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
    tokens.push_back(line.substr(at, end - at));
    at = end;
  }
  return tokens;
}

bool ProjectParser::Parse(std::string_view text) {
  if (text.size() > Limits::kMaxFileBytes) return Fail("file too large");
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    ++line_;
    if (end - at > Limits::kMaxLineBytes) return Fail("line too long");
    const Tokens tokens = Split(text.substr(at, end - at));
    at = end + 1;
    if (tokens.empty()) continue;
    if (!ParseLine(tokens)) return false;
  }
  return Finish();
}

bool ProjectParser::ParseLine(const Tokens& t) {
  const std::string_view key = t[0];
  if (!header_) {
    if (key != "acp" || t.size() != 2 || t[1] != "1") return Fail("not a signal project");
    header_ = true;
    return true;
  }
  if (key == "output") return Output(t);
  if (key == "binding") return Binding(t);
  if (key == "input") return Input(t);
  if (key == "op") return Op(t);
  if (key == "outslot") return OutSlot(t);
  if (key == "program") return Program(t);
  if (key == "poll") return Poll(t);
  if (key == "signal") return Signal(t);
  if (key == "variable") return Variable(t);
  if (key == "item") return Item(t);
  if (key == "sound") return Sound(t);
  if (key == "entry") return Entry(t);
  return Fail("unknown record");
}

bool ProjectParser::Words(const Tokens& t, size_t& at, std::string_view stop,
                          std::vector<uint16_t>& out) {
  for (; at < t.size() && t[at] != stop; ++at) {
    uint16_t word = 0;
    if (!Word(t[at], word)) return Fail("bad word");
    if (out.size() >= Limits::kMaxWords) return Fail("too many words");
    out.push_back(word);
  }
  return true;
}

bool ProjectParser::Output(const Tokens& t) {
  if (project_.outputs.size() >= Limits::kMaxOutputs) return Fail("too many outputs");
  if (t.size() < 3 || t[2] != "inputs") return Fail("output: id inputs ...");
  AudioOutputRecord record;
  if (!Number(t[1], record.id)) return Fail("bad output id");
  for (size_t i = 3; i < t.size(); ++i) {
    uint32_t id = 0;
    if (!Number(t[i], id)) return Fail("bad input id");
    if (record.input_ids.size() >= Limits::kMaxSlots) return Fail("too many inputs");
    record.input_ids.push_back(id);
  }
  project_.outputs.push_back(std::move(record));
  project_.instances.emplace_back();
  return true;
}

bool ProjectParser::Binding(const Tokens& t) {
  if (project_.outputs.empty()) return Fail("binding before any output");
  AudioOutputRecord& record = project_.outputs.back();
  if (record.bindings.size() >= Limits::kMaxBindings) return Fail("too many bindings");
  if (t.size() < 2) return Fail("binding: input id links");
  AudioBinding binding;
  if (!Number(t[1], binding.input_id)) return Fail("bad binding input");
  uint32_t list = 0;
  for (size_t i = 2; i < t.size(); ++i) {
    if (t[i] == "|") {
      if (++list >= 3) return Fail("more than three link lists");
      continue;
    }
    const size_t colon = t[i].find(':');
    AudioBindingLink link;
    if (colon == std::string_view::npos || !Number(t[i].substr(0, colon), link.reference) ||
        !Number(t[i].substr(colon + 1), link.slot)) {
      return Fail("bad link");
    }
    if (binding.links[list].size() >= Limits::kMaxWords) return Fail("too many links");
    binding.links[list].push_back(link);
  }
  record.bindings.push_back(std::move(binding));
  return true;
}

bool ProjectParser::Input(const Tokens& t) {
  AudioInstanceData* instance = Instance();
  if (!instance) return Fail("input before any output");
  if (instance->inputs.size() >= Limits::kMaxSlots) return Fail("too many input slots");
  if (t.size() < 4) return Fail("input: id function value [links ...]");
  AudioInputSlotData slot;
  if (!Number(t[1], slot.input_id)) return Fail("bad input id");
  const std::string name(t[2].substr(0, Limits::kMaxNameBytes));
  slot.function = iop::SignalFuncInManager::Get().FindIndex(name.c_str());
  if (slot.function < 0) return Fail("unknown input function");
  if (!Float(t[3], slot.value)) return Fail("bad input value");
  size_t at = 4;
  if (at < t.size() && t[at] != "links") return Fail("input: expected links");
  ++at;
  if (!Words(t, at, "", slot.links)) return false;
  instance->inputs.push_back(std::move(slot));
  return true;
}

bool ProjectParser::Op(const Tokens& t) {
  AudioInstanceData* instance = Instance();
  if (!instance) return Fail("op before any output");
  if (instance->ops.size() >= Limits::kMaxSlots) return Fail("too many operation slots");
  if (t.size() < 2) return Fail("op: function [args ...] [links ...]");
  AudioOpSlotData slot;
  const std::string name(t[1].substr(0, Limits::kMaxNameBytes));
  // An unknown operation loads and is never ready.
  slot.function = iop::SignalOpFunctionManager::Get().FindIndex(name.c_str());
  size_t at = 2;
  if (at < t.size() && t[at] == "args") {
    ++at;
    if (!Words(t, at, "links", slot.args)) return false;
  }
  if (at < t.size()) {
    if (t[at] != "links") return Fail("op: expected links");
    ++at;
    if (!Words(t, at, "", slot.links)) return false;
  }
  instance->ops.push_back(std::move(slot));
  return true;
}

bool ProjectParser::OutSlot(const Tokens& t) {
  AudioInstanceData* instance = Instance();
  if (!instance) return Fail("outslot before any output");
  if (instance->output_ids.size() >= Limits::kMaxSlots) return Fail("too many output slots");
  uint32_t id = 0;
  if (t.size() != 2 || !Number(t[1], id)) return Fail("outslot: id");
  instance->output_ids.push_back(id);
  return true;
}

bool ProjectParser::Program(const Tokens& t) {
  AudioInstanceData* instance = Instance();
  if (!instance) return Fail("program before any output");
  size_t at = 1;
  return Words(t, at, "", instance->op_words);
}

bool ProjectParser::Poll(const Tokens& t) {
  AudioInstanceData* instance = Instance();
  if (!instance) return Fail("poll before any output");
  std::vector<uint32_t>* list = nullptr;
  for (size_t i = 1; i < t.size(); ++i) {
    if (t[i] == "inputs" || t[i] == "ops") {
      list = t[i] == "inputs" ? &instance->poll_inputs : &instance->poll_ops;
      continue;
    }
    if (t[i] == "|") continue;
    uint32_t index = 0;
    if (!list || !Number(t[i], index)) return Fail("bad poll entry");
    if (list->size() >= Limits::kMaxSlots) return Fail("too many polled slots");
    list->push_back(index);
  }
  return true;
}

bool ProjectParser::Signal(const Tokens& t) {
  if (project_.signals.size() >= Limits::kMaxSignals) return Fail("too many signals");
  if (t.size() < 2 || t.size() - 2 > Limits::kMaxTargets) return Fail("signal: name targets");
  AudioSignalEntry signal;
  if (!Name(t[1], signal.name)) return false;
  for (size_t i = 2; i < t.size(); ++i) {
    const size_t colon = t[i].find(':');
    uint32_t instance = 0;
    uint32_t input = 0;
    if (colon == std::string_view::npos || !Number(t[i].substr(0, colon), instance) ||
        !Number(t[i].substr(colon + 1), input) ||
        instance > AudioOutputState::kSignalInstanceMask ||
        input > AudioOutputState::kSignalInputMask) {
      return Fail("bad signal target");
    }
    signal.targets.push_back(input << 9 | instance);
  }
  project_.signals.push_back(std::move(signal));
  return true;
}

bool ProjectParser::Variable(const Tokens& t) {
  if (project_.variables.size() >= Limits::kMaxVariables) return Fail("too many variables");
  if (t.size() < 4) return Fail("variable: name id value [curve ...]");
  AudioVariable variable;
  if (!Name(t[1], variable.name)) return false;
  if (!Number(t[2], variable.id) || !Float(t[3], variable.value)) return Fail("bad variable");
  if (t.size() > 4) {
    if (t[4] != "curve" || (t.size() - 5) % 4 != 0) return Fail("curve: x y shape modifier ...");
    if ((t.size() - 5) / 4 > Limits::kMaxCurvePoints) return Fail("too many curve points");
    variable.has_curve = true;
    for (size_t i = 5; i < t.size(); i += 4) {
      PiecewiseCurvePoint point;
      uint32_t shape = 0;
      if (!Float(t[i], point.x) || !Float(t[i + 1], point.y) || !Number(t[i + 2], shape) ||
          shape > 255 || !Float(t[i + 3], point.modifier)) {
        return Fail("bad curve point");
      }
      point.shape = static_cast<uint8_t>(shape);
      variable.curve.points.push_back(point);
    }
  }
  project_.variables.push_back(std::move(variable));
  return true;
}

bool ProjectParser::Item(const Tokens& t) {
  if (project_.items.size() >= Limits::kMaxItems) return Fail("too many items");
  if (t.size() < 3) return Fail("item: kind id [options]");
  AudioItemData item;
  const int32_t kind = ItemKindByName(t[1]);
  if (kind < 0 || !Number(t[2], item.id)) return Fail("bad item");
  item.kind = static_cast<uint8_t>(kind);
  for (size_t i = 3; i < t.size();) {
    uint32_t value = 0;
    if (t[i] == "channels" && i + 1 < t.size() && Number(t[i + 1], value) && value >= 1 &&
        value <= 8) {
      item.channels = static_cast<uint8_t>(value);
      i += 2;
    } else if (t[i] == "group" && i + 1 < t.size() && Number(t[i + 1], value) && value < 5) {
      item.group = value;
      i += 2;
    } else if (t[i] == "gain" && i + 2 < t.size() && Number(t[i + 1], item.gain_instance) &&
               Number(t[i + 2], item.gain_output) && item.gain_output >= 0) {
      i += 3;
    } else {
      return Fail("bad item option");
    }
  }
  project_.items.push_back(item);
  return true;
}

bool ProjectParser::Sound(const Tokens& t) {
  if (project_.sounds.size() >= Limits::kMaxSounds) return Fail("too many sounds");
  if (t.size() != 2) return Fail("sound: name");
  AudioSoundData sound;
  if (!Name(t[1], sound.name)) return false;
  project_.sounds.push_back(std::move(sound));
  return true;
}

bool ProjectParser::Entry(const Tokens& t) {
  if (project_.sounds.empty()) return Fail("entry before any sound");
  AudioSoundData& sound = project_.sounds.back();
  if (sound.entries.size() >= Limits::kMaxSoundEntries) return Fail("too many sound entries");
  if (t.size() < 2) return Fail("entry: kind [options]");
  AudioSoundEntryData entry;
  const int32_t kind = ItemKindByName(t[1]);
  if (kind < 0) return Fail("bad entry kind");
  entry.kind = static_cast<uint8_t>(kind);
  for (size_t i = 2; i < t.size(); i += 2) {
    if (i + 1 >= t.size()) return Fail("entry option without a value");
    const std::string_view key = t[i];
    uint32_t value = 0;
    bool ok = false;
    if (key == "hertz") {
      ok = Float(t[i + 1], entry.hertz) && entry.hertz > 0.0f && entry.hertz < 24000.0f;
    } else if (key == "volume") {
      ok = Float(t[i + 1], entry.volume) && entry.volume >= 0.0f && entry.volume <= 16.0f;
    } else if (key == "fade") {
      ok = Number(t[i + 1], value) && value <= 0x7FFF;
      entry.fade_ms = static_cast<uint16_t>(value);
    } else if (key == "curve") {
      ok = Number(t[i + 1], value) && value <= 255;
      entry.curve = static_cast<uint8_t>(value);
    } else if (key == "generator") {
      ok = Number(t[i + 1], value) && value <= 2;
      entry.generator = static_cast<uint8_t>(value);
    } else if (key == "bus") {
      ok = Number(t[i + 1], entry.bus);
    }
    if (!ok) return Fail("bad entry option");
  }
  sound.entries.push_back(entry);
  return true;
}

bool ProjectParser::Finish() {
  if (!header_) return Fail("not a signal project");
  // Each instance is built once here so that a project that would not run is refused now.
  for (size_t i = 0; i < project_.instances.size(); ++i) {
    iop::IOPInstance trial;
    std::string why;
    if (!iop::BuildInstance(project_.instances[i], trial, &why)) {
      return Fail("instance " + std::to_string(i) + ": " + why);
    }
  }
  return true;
}

}  // namespace

RefPtr<AudioOutputStateRes> ParseAudioProject(std::string_view text, const ResourceName& name,
                                              std::string* error) {
  iop::RegisterBuiltinSignalFunctions();
  RefPtr<AudioOutputStateRes> project(new AudioOutputStateRes());
  project->name = name;
  ProjectParser parser(*project, error);
  if (!parser.Parse(text)) return nullptr;
  return project;
}

RefPtr<AudioOutputStateRes> LoadAudioProject(const ResourceName& name) {
  const char* path = ResourceName::GetPath(name).data();
  // Only engine paths: their roots refuse absolute, drive and ".." paths.
  if (!path || path[0] != '$' || !std::strchr(path, ':')) {
    LogPrintf(ERROR, AUDIO, "Signal project '%s': not an engine path", path ? path : "");
    return nullptr;
  }
  FileSystem* files = GetFileSystem();
  std::unique_ptr<FileSystemFile> file =
      files ? files->OpenByPath(path, kFileModeRead, 0) : nullptr;
  if (!file) {
    LogPrintf(ERROR, AUDIO, "Signal project '%s': cannot open", path);
    return nullptr;
  }
  const uint32_t size = file->Size();
  if (size > AudioProjectLimits::kMaxFileBytes) {
    LogPrintf(ERROR, AUDIO, "Signal project '%s': larger than %u bytes", path,
              AudioProjectLimits::kMaxFileBytes);
    return nullptr;
  }
  std::string text(size, '\0');
  if (file->Read(text.data(), size) != size) {
    LogPrintf(ERROR, AUDIO, "Signal project '%s': read failed", path);
    return nullptr;
  }
  std::string error;
  RefPtr<AudioOutputStateRes> project = ParseAudioProject(text, name, &error);
  if (!project) {
    LogPrintf(ERROR, AUDIO, "Signal project '%s': %s", path, error.c_str());
    return nullptr;
  }
  for (const AudioVariable& variable : project->variables) {
    AudioVariableRegistry::Get().Register(variable.name.c_str(), name, variable.value);
  }
  return project;
}

RefPtr<SharedItem> AudioProjectResourceManager::LoadResource(const ResourceName& name, uint32_t) {
  return LoadAudioProject(name);
}

}  // namespace tsr
