/*
 * Stores, fetches, transfers and compares length-prefixed strings at a snapshot cursor. A transfer
 * takes the 4-byte length from its source, passes it to the destination and then moves that many
 * bytes directly between snapshot and packet, so both must stand at the start of a string.
 * Comparisons check the lengths before the contents.
 */
#include "replication/script/snap_strings.h"

#include "system/log/log.h"
#include "system/strings/dyn_string.h"

namespace tsr::il {

void SerializeSnapString(SnapSerializerBase& snap, DynStringBase* text) {
  if (snap.IsWriting()) {
    snap.WriteString(text->c_str(), text->Length());
    return;
  }
  DynStringBase read;
  // A failed read leaves the temporary empty, so the caller's text is emptied too and keeps no old
  // value.
  snap.ReadString(&read);
  *text = read;
}

void EncodeSnapString(SnapSerializerBase& snap, BitSerializer& bits) {
  uint32_t length = 0;
  if (!snap.SerializeBytes(&length, 4)) {
    LogPrintf(ERROR, SCRIPT, "Couldn't read string length from snapshot.");
    // The length still goes out, as 0, so the receiver finds an empty string here and not the
    // field that follows.
    length = 0;
  }
  if (!bits.SerializeBits(&length, 32)) {
    LogPrintf(ERROR, SCRIPT, "Couldn't write string length to packet.");
    length = 0;
  }
  if (!snap.SerializePacketBytes(bits, length)) {
    LogPrintf(ERROR, SCRIPT, "Couldn't write string data to packet.");
  }
}

void DecodeSnapString(SnapSerializerBase& snap, BitSerializer& bits) {
  uint32_t length = 0;
  if (!bits.SerializeBits(&length, 32)) {
    LogPrintf(ERROR, SCRIPT, "Couldn't read string length from packet.");
    length = 0;
  }
  if (!snap.SerializeBytes(&length, 4)) {
    LogPrintf(ERROR, SCRIPT, "Couldn't write string length to snapshot.");
    length = 0;
  }
  if (!snap.SerializePacketBytes(bits, length)) {
    LogPrintf(ERROR, SCRIPT, "Couldn't write string data to snapshot.");
  }
}

bool CompareSnapString(SnapSerializerBase& snap, const char* text, uint32_t length) {
  if (!text) length = 0;
  // When the lengths differ, the cursor has passed the 4 length bytes but not the text.
  if (!snap.CompareBytes(&length, 4)) return false;
  return length == 0 || snap.CompareBytes(text, length);
}

bool CompareSnapStrings(SnapSerializerBase& snap, SnapSerializerBase& other) {
  uint32_t mine = 0;
  uint32_t theirs = 0;
  if (!snap.SerializeBytes(&mine, 4) || !other.SerializeBytes(&theirs, 4)) {
    LogPrintf(ERROR, SCRIPT, "Couldn't deserialize string from snapshot.");
    return false;
  }
  return mine == theirs && snap.CompareWith(other, mine);
}

}  // namespace tsr::il
