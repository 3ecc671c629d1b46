#pragma once
// ContainerSerializeOutputAdapter: writes container trees to one file, in the
// container text format or in TBIN. The same driver calls the same writer
// operations in the same order for both; only the owned writer differs.
//
//   ContainerSerializeOutputAdapter adapter(&stream, file_name, nullptr, binary);
//   adapter.SetFlags(ContainerSerializeOutputAdapter::kOneElementPerLine);
//   bool written = adapter.WriteContainer(container);
//   // a TBIN file reaches the stream when the adapter is destroyed
//
// Text goes to the stream as it is written (in pieces, see tokenizer.h); a
// TBIN file is written whole at destruction, and not at all when the writer
// failed (see HasFailed).

#include <cstdint>
#include <memory>

#include "formats/text/tokenizer.h"
#include "reflection/containers/container_serialize_adapter.h"
#include "system/resources/resource_name.h"

namespace tsr {

class BaseContainer;
class COutputStream;
class VariableDecl;

class ContainerSerializeOutputAdapter : public ContainerSerializeOutput {
 public:
  // Flag bit: text arrays list one element per line (binary output ignores it).
  static constexpr uint32_t kOneElementPerLine = 1;

  // `stream` and `filter` are not owned. An object whose name equals
  // `file_name` is written without its own name.
  ContainerSerializeOutputAdapter(COutputStream* stream, const ResourceName& file_name,
                                  const ContainerChildFilter* filter, bool binary);
  // Destroys the writer first: that is when a TBIN file is written.
  ~ContainerSerializeOutputAdapter() override;

  void SetFlags(uint32_t flags) { flags_ = flags; }
  uint32_t GetFlags() const { return flags_; }
  // For classes that write custom values and for derived adapters.
  Tokenizer& GetWriter() { return *writer_; }

  // Writes the container with its members, nested objects and accepted
  // children. False once the writer has failed (a TBIN limit was passed);
  // nothing of that file will be written.
  bool WriteContainer(const BaseContainer* container) override;
  bool HasFailed() const { return writer_->HasFailed(); }

  // The steps of WriteContainer. With `no_class_name` the header leaves out
  // the class name and the ancestor.
  void WriteBody(const BaseContainer* container, bool no_class_name);
  void WriteHeader(const BaseContainer* container, bool no_class_name);
  void WriteVariable(const VariableDecl& decl, const void* value, const BaseContainer* container);

  // Around the children that BaseClass::WriteChildren writes.
  void BeginScope() override { writer_->BeginScope(); }
  void EndScope() override { writer_->EndScope(); }

 private:
  void WriteArray(const VariableDecl& decl, const void* value, const BaseContainer* container);
  void WriteObjectArray(const VariableDecl& decl, const void* value,
                        const BaseContainer* container);
  // The ancestor the header names, or null.
  const BaseContainer* HeaderAncestor(const BaseContainer* container) const;

  ResourceName file_name_;
  std::unique_ptr<Tokenizer> writer_;
  uint32_t flags_ = 0;
};

}  // namespace tsr
