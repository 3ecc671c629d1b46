#pragma once
// The table of the 37 voice command handlers, indexed by opcode. Each handler gets its argument
// block (already consumed from the page) and applies it to the engine's voices; a command for a
// voice id the engine does not know does nothing.

#include <cstdint>

namespace tsr {

class VoiceEngine;

using VoiceCommandHandler = void (*)(VoiceEngine& engine, const uint8_t* args);

const VoiceCommandHandler* GetVoiceCommandHandlers();

}  // namespace tsr
