#pragma once
// Resource classes: the descriptor of each kind of importable resource. Its
// containers (MetaData) hold one resource's import settings. ResourceClass
// is only a base; FolderResourceClass describes folders of the data tree.
//
// The resource tools ask a resource class eleven questions, in the slot
// order below; what they make of the answers is theirs. The text answers go
// to an output text, where null (no text) differs from the empty text.

#include <cstdint>

#include "reflection/classes/base_class.h"
#include "system/core/base_item.h"
#include "system/core/ref_count.h"
#include "system/resources/resource_name.h"

namespace tsr {

class ResourceClass : public BaseClass {
  TSR_TYPED_ITEM(ResourceClass, BaseClass);

 public:
  using BaseClass::BaseClass;

  uint32_t GetNamingKind() const override { return 1; }
  // A MetaData of this class, from the GlobalAllocator; null without memory.
  RefPtr<BaseContainer> CreateContainer(const ResourceName& name) override;
  bool IsAbstract() const override { return true; }
  // Declares Present and BuildTags in the category "General".
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  // 1 and 2: whether the tools take `path`; 2 answers as 1.
  virtual bool AcceptsPath(const char* path, uint32_t flags) const { return true; }
  virtual bool AcceptsPathForImport(const char* path, uint32_t flags) const {
    return AcceptsPath(path, flags);
  }
  // 3: whether the tools may make resources of the class.
  virtual bool CanCreate() const { return !IsAbstract(); }
  // 4 and 5.
  virtual bool IsInternal() const { return false; }
  virtual bool KeepsMetaFile() const { return true; }
  // 6, and 7, 8 and 11, which answer as 6.
  virtual void GetPrimaryText(const char*& out, uint32_t first, uint32_t second) const { out = ""; }
  virtual void GetImportText(const char*& out, uint32_t first, uint32_t second) const {
    GetPrimaryText(out, first, second);
  }
  virtual void GetExportText(const char*& out, uint32_t first, uint32_t second) const {
    GetPrimaryText(out, first, second);
  }
  // 9 and 10: no text.
  virtual void GetTypeCaption(const char*& out) const { out = nullptr; }
  virtual void GetIconText(const char*& out) const { out = nullptr; }
  virtual void GetBuildText(const char*& out, uint32_t first, uint32_t second) const {
    GetPrimaryText(out, first, second);
  }

  inline static uint32_t present_index = BaseClass::kNotFound;
  inline static uint32_t build_tags_index = BaseClass::kNotFound;
};

class FolderResourceClass : public ResourceClass {
  TSR_TYPED_ITEM(FolderResourceClass, ResourceClass);

 public:
  static constexpr const char* kRegisteredName = "FolderResourceClass";

  using ResourceClass::ResourceClass;

  bool IsAbstract() const override { return false; }
  // Declares nothing of its own: a given source's declarations are all.
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  bool CanCreate() const override { return true; }
  void GetTypeCaption(const char*& out) const override { out = "Folder"; }
};

}  // namespace tsr
