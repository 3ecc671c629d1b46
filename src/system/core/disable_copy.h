#pragma once
// Bases that state an object's identity rules once, instead of in every class.

namespace tsr {

// Objects that own something a copy would share or release twice. They may still be moved.
class CDisableCopy {
 public:
  CDisableCopy(const CDisableCopy&) = delete;
  CDisableCopy& operator=(const CDisableCopy&) = delete;

 protected:
  CDisableCopy() = default;
  CDisableCopy(CDisableCopy&&) = default;
  CDisableCopy& operator=(CDisableCopy&&) = default;
  ~CDisableCopy() = default;
};

// Objects whose address others keep: neither copied nor moved.
class CDisableCopyMove {
 public:
  CDisableCopyMove(const CDisableCopyMove&) = delete;
  CDisableCopyMove& operator=(const CDisableCopyMove&) = delete;
  CDisableCopyMove(CDisableCopyMove&&) = delete;
  CDisableCopyMove& operator=(CDisableCopyMove&&) = delete;

 protected:
  CDisableCopyMove() = default;
  ~CDisableCopyMove() = default;
};

}  // namespace tsr
