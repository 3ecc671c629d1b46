/*
 * Keeps the state of audio voices and the graph of sends between them. Connect admits a send only
 * if the graph stays free of cycles and the voice's destinations share one sample rate; Reachable
 * walks that graph for the cycle test and for tail lengths. A source voice adds a four-slot ring
 * that SubmitBuffer fills and that EndCurrentBuffer and FlushBuffers empty, both reporting through
 * the callback list. The client's status block counts the same buffers and is changed under its
 * lock. A voice owns its client block and one reference per effect entry.
 */
#include "audio/voices/voice.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>

#include "platform/numbers/saturating_cast.h"
#include "system/log/log.h"

namespace tsr {
namespace {

// Ten-millisecond blocks in one second, as the tail is counted.
constexpr float kBlocksPerSecond = 999.99994f / 10.0f;
// Longer tails are cut to this, so the block count peaks at 3000 (30 times just under 100, rounded
// up) and fits the 16-bit tail_blocks.
constexpr float kMaxTailSeconds = 30.0f;
// Sends quieter than this carry no tail.
constexpr float kAudibleSendLevel = 0.001f;

}  // namespace

Voice::Voice(VoiceNotifier* notifier, VoiceKind kind, const VoiceCreation& creation)
    : client(creation.client),
      gains(creation.volume),
      id(creation.id),
      sample_rate(creation.sample_rate),
      frequency_ratio(creation.frequency_ratio),
      channels(creation.channels),
      notifier_(notifier),
      kind_(kind) {
  // Six zeroed words, made only for a voice created with a client; otherwise client_scratch stays
  // null.
  if (client != nullptr) client_scratch = std::make_unique<uint64_t[]>(6);
  if (creation.flags & 1) flags_ |= kVoiceCreationBit0;
  if (creation.flags & 2) flags_ |= kVoiceCreationBit1;
}

// Callbacks hear nothing from the destructor: NotifyDestroyed does that and has to be called while
// the voice still exists.
Voice::~Voice() {
  for (VoiceEffect* effect : effects) ReleaseReference(effect);
  delete client;
}

void Voice::Notify(int32_t code, std::initializer_list<uint32_t> payload) const {
  // Only the address of the values is passed, without a count, so the receiver must know the
  // length from the code. The list dies with the caller's statement, so the values must be read
  // during the call.
  if (notifier_ != nullptr) notifier_->Notify(code, payload.begin());
}

std::vector<const Voice*> Voice::Reachable(bool audible_submixes_only) const {
  // Each voice once: a walk of every path would grow exponentially with shared destinations.
  std::vector<const Voice*> seen;
  // The starting voice is pending but not marked as seen, so it enters the result only if a path
  // leads back to it.
  std::vector<const Voice*> pending = {this};
  while (!pending.empty()) {
    const Voice* voice = pending.back();
    pending.pop_back();
    for (const VoiceSend& send : voice->sends) {
      const Voice* next = send.destination;
      // A level of exactly 0.001 counts as inaudible. A skipped destination is not walked through
      // either, so a submix that lies only behind it is left out.
      if (audible_submixes_only &&
          (send.level <= kAudibleSendLevel || next->kind() != kSubmixVoice)) {
        continue;
      }
      if (std::find(seen.begin(), seen.end(), next) != seen.end()) continue;
      seen.push_back(next);
      pending.push_back(next);
    }
  }
  return seen;
}

bool Voice::LeadsTo(const Voice* target) const {
  const std::vector<const Voice*> reachable = Reachable(false);
  return std::find(reachable.begin(), reachable.end(), target) != reachable.end();
}

void Voice::Connect(Voice* destination, const float* matrix_data) {
  if (destination == nullptr || destination == this || destination->kind() == kSourceVoice) {
    return;
  }
  // Existing sends already share one rate, so a repeated destination gets past the rate test of
  // earlier entries and is reported as a duplicate.
  for (const VoiceSend& send : sends) {
    if (send.destination == destination) {
      Notify(kNotifySendExists, {id, destination->id});
      return;
    }
    if (send.destination->sample_rate != destination->sample_rate) {
      // The third value is this voice's own rate, the fourth that of the destination it already
      // sends to.
      Notify(kNotifySendRateMix, {id, destination->id, sample_rate, send.destination->sample_rate});
      return;
    }
    if (send.destination->LeadsTo(this)) {
      Notify(kNotifySendCycle, {id, send.destination->id});
      return;
    }
  }
  // With sends A to B and B to C, connecting C to A is refused here, because A already leads to C.
  // Mixing relies on no voice feeding itself.
  if (destination->LeadsTo(this)) {
    Notify(kNotifySendCycle, {id, destination->id});
    return;
  }
  VoiceSend send;
  send.matrix = ChannelMatrix::Create(matrix_data, channels, destination->channels);
  send.destination = destination;
  sends.push_back(std::move(send));
}

// The result points into the sends vector: adding or removing a send can invalidate it, so it
// should be used at once and not kept.
VoiceSend* Voice::FindSend(const Voice* destination) {
  for (VoiceSend& send : sends) {
    if (send.destination == destination) return &send;
  }
  return nullptr;
}

void Voice::RemoveSend(const Voice* destination) {
  for (auto it = sends.begin(); it != sends.end(); ++it) {
    if (it->destination == destination) {
      sends.erase(it);
      return;
    }
  }
}

void Voice::RemoveAllSends() {
  sends.clear();
}

void Voice::SetSendLevel(const Voice* destination, float level) {
  if (!std::isfinite(level)) return;
  if (VoiceSend* send = FindSend(destination)) send->level = level;
}

void Voice::SetSendSpatial(const SetSendSpatialArgs& args, Voice* destination) {
  // Tested before anything is touched, so one bad value leaves the whole spatial record as it was.
  const float values[] = {args.yaw, args.pitch, args.roll, args.x, args.y, args.z};
  if (!std::all_of(std::begin(values), std::end(values),
                   [](float value) { return std::isfinite(value); })) {
    return;
  }
  VoiceSend* send = FindSend(destination);
  if (send == nullptr) return;
  // Bit 0 is set on each call. With flag1 and flag3 the value is 1 + 2 + 8 = 11; a later call with
  // only flag2 gives 5, and the stored flags become 15.
  const uint8_t flag_bits =
      static_cast<uint8_t>(1 | (args.flag1 ? 2 : 0) | (args.flag2 ? 4 : 0) | (args.flag3 ? 8 : 0));
  if (send->spatial == nullptr) {
    // The matrix is reset only when the spatial record is first made; later updates leave it
    // alone.
    send->matrix.Reset();
    send->spatial = std::make_unique<SendSpatial>();
    send->spatial->flags = flag_bits;
    send->spatial->param_byte = args.param_byte;
  } else {
    // Bits are only ever added; the first param byte stays.
    send->spatial->flags |= flag_bits;
  }
  SendSpatial& spatial = *send->spatial;
  spatial.axes.FromAngles(args.yaw, args.pitch, args.roll);
  spatial.position = {args.x, args.y, args.z};
  spatial.param_b = args.param_b;
  spatial.param_a = args.param_a;
  spatial.param_c = args.param_c;
}

void Voice::BlendSendToMono(const Voice* destination, float amount) {
  VoiceSend* send = FindSend(destination);
  if (send == nullptr || !std::isfinite(amount)) return;
  // Built with the send's own dimensions, so that the two matrices match when blended.
  const ChannelMatrix mono =
      ChannelMatrix::MonoCollapsed(send->matrix.sources(), send->matrix.destinations());
  send->matrix.Blend(mono, amount);
}

// Takes over one reference from the caller: it either stays with the new list entry or is released
// when the effect is already listed.
void Voice::AddEffect(VoiceEffect* effect) {
  if (effect == nullptr) return;
  if (std::find(effects.begin(), effects.end(), effect) != effects.end()) {
    LogPrintf(ERROR, AUDIO,
              "Cannot add effect, effect %zx already present in voice(%d) effects list.",
              reinterpret_cast<size_t>(effect), static_cast<int>(id));
    // The command carried a reference for the list; it is not needed.
    ReleaseReference(effect);
    return;
  }
  effect->Initialize(channels, sample_rate, 0);
  effects.push_back(effect);
}

void Voice::RemoveEffect(VoiceEffect* effect) {
  if (effect == nullptr) return;
  auto it = std::find(effects.begin(), effects.end(), effect);
  if (it == effects.end()) {
    LogPrintf(ERROR, AUDIO,
              "Cannot remove effect, effect %zx not present in voice(%d) effects list.",
              reinterpret_cast<size_t>(effect), static_cast<int>(id));
    return;
  }
  // The entry goes before the reference, because releasing may destroy the effect and the list
  // must not point at a dead one.
  effects.erase(it);
  ReleaseReference(effect);
}

void Voice::AddCallback(VoiceCallback* callback) {
  callbacks_.Add(callback);
}

void Voice::SetCallback(VoiceCallback* callback) {
  callbacks_.Clear();
  AddCallback(callback);
}

void Voice::RemoveCallback(VoiceCallback* callback) {
  const size_t before = callbacks_.size();
  // The error is logged only if the list held exactly one entry and it was another callback; a
  // miss on an empty or longer list passes silently.
  if (callbacks_.RemoveEvery(callback) == 0 && before == 1) {
    LogPrintf(ERROR, AUDIO, "Callback (0x%zx) not removed from voice %d",
              reinterpret_cast<size_t>(callback), static_cast<int>(id));
  }
}

void Voice::RaiseBufferEnd(const BufferDescriptor& buffer) {
  callbacks_.Notify([&](VoiceCallback* callback) { callback->OnBufferEnd(&buffer); });
}

void Voice::NotifyDestroyed() {
  callbacks_.Notify([](VoiceCallback* callback) { callback->OnVoiceDestroyed(); });
  callbacks_.Clear();
}

std::vector<VoiceCallback*> Voice::callback_list() const {
  std::vector<VoiceCallback*> list;
  callbacks_.ForEach([&](VoiceCallback* callback) { list.push_back(callback); });
  return list;
}

float Voice::TailSeconds() const {
  // The longest effect tail of this voice and of every submix it reaches through audible sends.
  float tail = 0.0f;
  // Reachable leaves out this voice and, with true, output voices. This voice is added by hand,
  // while effects on an output voice it sends to do not lengthen the tail.
  std::vector<const Voice*> voices = Reachable(true);
  voices.push_back(this);
  for (const Voice* voice : voices) {
    for (const VoiceEffect* effect : voice->effects)
      tail = std::max(tail, effect->GetTailSeconds());
  }
  return tail;
}

void Voice::ComputeTail() {
  if (kind_ != kSubmixVoice) return;
  const float seconds = std::clamp(TailSeconds(), 0.0f, kMaxTailSeconds);
  // The downcast relies on the kind test above. Rounding up keeps a partly filled block: 0.015 s
  // is about 1.5 blocks and gives 2.
  static_cast<SubmixVoice*>(this)->tail_blocks =
      SaturatingCast<uint16_t>(std::ceil(seconds * kBlocksPerSecond));
}

void Voice::SetProcessingMode(uint8_t mode) {
  // Setting the same mode again must not wipe the state in use, so it is cleared only on a real
  // change.
  if (mode != processing_mode) processing_state.clear();
  processing_mode = mode;
}

SourceVoice::SourceVoice(VoiceNotifier* notifier, const VoiceCreation& creation,
                         uint32_t period_frames_in, uint8_t format)
    : Voice(notifier, kSourceVoice, creation),
      period_frames(static_cast<int32_t>(period_frames_in)),
      sample_size(SampleSizeOfFormat(format)),
      sample_format(format) {}

bool SourceVoice::SubmitBuffer(const BufferDescriptor& buffer) {
  {
    // The offered buffer is already counted in buffers_in_flight and leaves that count whether
    // taken or refused. With 3 queued and 1 in flight the sum is 4 and it is taken; with 4 queued
    // the sum is 5 and it is refused.
    SpinLockGuard guard(client->lock);
    // The ring's own count too: the status block is the game side's and may be off.
    if (client->buffers_in_flight + client->buffers_queued > kMaxBuffers ||
        queued_buffers() >= kMaxBuffers) {
      LogPrintf(ERROR, AUDIO,
                "Attempting to add more audio buffers than is allowed. Added buffer will be "
                "skipped. Max buffers is %d",
                static_cast<int>(kMaxBuffers));
      --client->buffers_in_flight;
      return false;
    }
    ++client->buffers_queued;
    --client->buffers_in_flight;
  }
  // The counters only grow and the low two bits pick the slot: with 6 written the next goes to
  // slot 2. Unsigned wrap does no harm, since 2^32 is a multiple of 4.
  ring[buffers_written & 3] = buffer;
  ++buffers_written;
  if (buffer.flags & kBufferEndOfStream) flags_ |= kVoiceEndOfStream;
  return true;
}

void SourceVoice::FlushBuffers() {
  const uint32_t flushed = buffers_written - buffers_read;
  // Forgotten first: a callback may look at the voice's queue.
  const uint32_t first = buffers_read;
  buffers_read = buffers_written;
  current_buffer_position = 0;
  buffer_started = 0;
  if (client != nullptr && flushed > 0) {
    // The flushed buffers are no longer held: without this the voice would refuse every
    // buffer once four had been flushed, and never count as finished.
    SpinLockGuard guard(client->lock);
    // Limited to what the client reports, so a count lower than the ring's ends at zero instead of
    // wrapping round.
    client->buffers_queued -= std::min(client->buffers_queued, flushed);
  }
  // Copied before the first callback: one may queue new buffers into the ring meanwhile.
  BufferDescriptor ended[kMaxBuffers];
  const uint32_t count = std::min(flushed, kMaxBuffers);
  for (uint32_t i = 0; i < count; ++i) ended[i] = ring[(first + i) & 3];
  // The lock is no longer held here, so a callback can submit a buffer, which takes the same lock.
  for (uint32_t i = 0; i < count; ++i) RaiseBufferEnd(ended[i]);
}

void SourceVoice::EndCurrentBuffer() {
  if (buffers_read == buffers_written) return;
  // A copy, taken before the read counter moves: current_buffer() refers into the ring, and a
  // callback may refill that slot.
  const BufferDescriptor buffer = current_buffer();
  ++buffers_read;
  current_buffer_position = 0;
  buffer_started = 0;
  if (client != nullptr) {
    SpinLockGuard guard(client->lock);
    if (client->buffers_queued > 0) --client->buffers_queued;
  }
  RaiseBufferEnd(buffer);
}

void SourceVoice::ExitLoop() {
  if (loop_count > 0) {
    loop_count = 0;
    return;
  }
  LogPrintf(ERROR, AUDIO, "ExitLoop is called for Voice %d(0x%x) but loopcount is zero.",
            static_cast<int>(id), id);
}

// The noise state starts from a constant mixed with the id, so the same id repeats the same start
// and different ids differ. It is never zero, as the 32-bit id cannot clear the constant's upper
// half.
GeneratorVoice::GeneratorVoice(VoiceNotifier* notifier, const VoiceCreation& creation,
                               uint32_t param, uint8_t byte)
    : Voice(notifier, kGeneratorVoice, creation),
      generator_position(creation.client ? creation.client->activity : 0),
      generator_param(param),
      generator_byte(byte),
      noise_state(0x9E3779B97F4A7C15ull ^ creation.id) {}

SubmixVoice::SubmixVoice(VoiceNotifier* notifier, const VoiceCreation& creation)
    : Voice(notifier, kSubmixVoice, creation) {}

OutputVoice::OutputVoice(VoiceNotifier* notifier, const VoiceCreation& creation, uint8_t selector)
    : Voice(notifier, kOutputVoice, creation), device_selector(selector) {}

// Codes 7 and 9 both give 4 bytes, so the size cannot tell integer from float samples;
// sample_format is kept beside it for that.
uint8_t SampleSizeOfFormat(uint8_t sample_format) {
  switch (sample_format) {
    case 2:
      return 1;
    case 3:
      return 2;
    case 5:
      return 3;
    case 7:
    case 9:
      return 4;
    default:
      return 0;
  }
}

}  // namespace tsr
