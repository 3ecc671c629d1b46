// Material parameters bound to script variables: resolution against globals and the members of
// entity and component classes, frames read from the global or from the object being drawn,
// and resource names taken from a bound text.

#include <gtest/gtest.h>

#include <string>

#include "reflection/variables/variable_decl.h"
#include "script/types/script_class.h"
#include "script/types/variable.h"
#include "script/values/value_rules.h"
#include "support/files/resource_names.h"
#include "support/process/capture_log.h"
#include "support/script/script_module.h"
#include "visual/materials/material.h"
#include "visual/materials/material_class.h"
#include "visual/materials/material_source.h"
#include "visual/materials/recording_material_renderer.h"

namespace tsr {
namespace {

using test::MakeName;

// Returns the index given by the class, which the tests then use to name the parameter in sources
// and materials.
uint32_t Declare(BaseClass& cls, VariableType type, const char* name, uint16_t texture_word = 0) {
  VariableDecl decl;
  decl.ConstructIntEnum(type, name, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
  decl.tag = texture_word;
  return cls.RegisterVariable(decl);
}

// Door derives from IEntity and Gadget from nothing, yet both have an int member m_frame, so a
// difference between them comes from the class and not from the member. The globals cover one int,
// one float and one string.
class MaterialBindingScriptTest : public ::testing::Test {
 protected:
  MaterialBindingScriptTest() {
    albedo_ = Declare(class_, VariableType::kTexture, "albedo", 1);
    detail_ = Declare(class_, VariableType::kResourceName, "detail");
    g_frame_ = Global(m_.root()->intType, "g_frame");
    Global(m_.root()->floatType, "g_speed");
    g_detail_ = Global(m_.root()->stringType, "g_detail");
    g_detail_->value.text = m_.root()->emptyString;
    entity_ = m_.AddManagedClass("IEntity");
    door_ = m_.AddManagedClass("Door", entity_);
    door_frame_ = m_.AddMember(door_, "m_frame", m_.root()->intType);
    gadget_ = m_.AddManagedClass("Gadget");
    m_.AddMember(gadget_, "m_frame", m_.root()->intType);
  }
  // Runs after the test body, even when an ASSERT leaves it early. The drawn instance is
  // process-wide and would otherwise still point at an object the test has released; the string
  // global is cleared while the script module still exists.
  ~MaterialBindingScriptTest() override {
    SetMaterialBindingInstance(nullptr);
    g_detail_->ClearValue(g_detail_);
  }

  Variable* Global(VarType* type, const char* name) {
    Variable* v =
        m_.module()->NewVariable(type, VAR_STATIC, 1, true, m_.module()->InternString(name));
    m_.module()->AddGlobalVariable(v);
    return v;
  }
  // A material whose three-frame albedo is bound to `variable` of `class_name`.
  RefPtr<Material> BoundAlbedo(const char* variable, const char* class_name) {
    RefPtr<MaterialSource> source(new MaterialSource(&class_));
    GenericArray<ResourceName>* list = source->GetTextureList(albedo_);
    for (const char* path : {"a.png", "b.png", "c.png"}) list->Push(MakeName(0, path));
    source->SetBinding(albedo_, variable, class_name);
    RefPtr<Material> material(new Material(&renderer_, &class_, MakeName(0, "m.tmat")));
    // Loading succeeds for a binding that cannot be resolved as well; the failure shows in the
    // binding's kind.
    EXPECT_TRUE(material->LoadFromSource(*source));
    return material;
  }
  const MaterialBinding* AlbedoBinding(const Material& material) {
    return material.FindBinding(material.GetCell(albedo_));
  }
  // A missing entry becomes a readable text, so a failed comparison prints it instead of
  // dereferencing null.
  std::string Frame(Material& material) {
    const MaterialTextureEntry* entry = material.GetTextureEntry(albedo_, nullptr, -1, 0.0);
    return entry != nullptr ? ResourceName::GetPath(entry->name).c_str() : "<none>";
  }
  // The slot is looked up by the index of Door's m_frame whatever the type, so a type passed here
  // needs an int32_t member at that same index.
  RefPtr<ManagedInstance> NewInstance(Class* type, int32_t frame) {
    RefPtr<ManagedInstance> made = MakeInstanceRef(type->NewInstance(false));
    *static_cast<int32_t*>(made->GetVariablePtr(static_cast<uint32_t>(door_frame_->memberIndex))) =
        frame;
    return made;
  }

  test::ScriptModule m_;
  RecordingMaterialRenderer renderer_;
  // Sources and materials are handed this object's address, so it has to outlive them; the tests
  // keep theirs in locals, which go first.
  MaterialClass class_{"BoundMaterial", nullptr};
  uint32_t albedo_ = 0, detail_ = 0;
  Variable* g_frame_ = nullptr;
  Variable* g_detail_ = nullptr;
  Variable* door_frame_ = nullptr;
  Class* entity_ = nullptr;
  Class* door_ = nullptr;
  Class* gadget_ = nullptr;
};

TEST_F(MaterialBindingScriptTest, BindingsResolveAgainstGlobalsAndEntityMembers) {
  const struct {
    const char* variable;
    const char* class_name;
    int32_t kind;
  } cases[] = {
      {"g_frame", nullptr, kBindingDirect},
      {"g_frame", "#global", kBindingDirect},
      {"m_frame", "Door", kBindingEntity},
      {"m_frame", "Gadget", kBindingUnresolved},  // neither an entity nor a component
      {"g_speed", nullptr, kBindingUnresolved},   // a float cannot pick a frame
      {"g_nothing", nullptr, kBindingUnresolved},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + " " + (c.class_name ? c.class_name : ""));
    RefPtr<Material> material = BoundAlbedo(c.variable, c.class_name);
    const MaterialBinding* binding = AlbedoBinding(*material);
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->kind, c.kind);
    // The variable pointer is set exactly when the binding resolved, so code may test either one.
    EXPECT_EQ(binding->variable != nullptr, c.kind != kBindingUnresolved);
  }

  // A class that does not exist is reported, and the name is looked for among the globals.
  RefPtr<Material> material;
  // The class is looked up while the material loads, so the load itself runs inside the capture.
  // Both streams are searched, as the message may be on either.
  const test::CapturedStreams streams =
      test::CaptureStreams([&] { material = BoundAlbedo("g_frame", "NoSuchClass"); });
  EXPECT_NE((streams.out + streams.err).find("Can't found variable ref class 'NoSuchClass'"),
            std::string::npos);
  EXPECT_EQ(AlbedoBinding(*material)->kind, kBindingDirect);
}

TEST_F(MaterialBindingScriptTest, BoundFramesComeFromTheGlobalOrTheDrawnObject) {
  RefPtr<Material> global = BoundAlbedo("g_frame", nullptr);
  const struct {
    int32_t value;
    const char* path;
  } frames[] = {{1, "b.png"}, {2, "c.png"}, {7, "c.png"}, {-3, "a.png"}};
  for (const auto& f : frames) {
    // The material is loaded once and the global changes afterwards, so the frame is read at each
    // query. Values are held to the three frames 0 to 2: 7 gives the last, c.png, and -3 the
    // first, a.png.
    g_frame_->value.i = f.value;
    EXPECT_EQ(Frame(*global), f.path) << f.value;
  }

  // A member is read from the object being drawn, and only from an object of its class.
  RefPtr<Material> member = BoundAlbedo("m_frame", "Door");
  // With no object to read from, the bound member falls back to frame 0.
  EXPECT_EQ(Frame(*member), "a.png");  // nothing drawn
  RefPtr<ManagedInstance> door = NewInstance(door_, 1);
  SetMaterialBindingInstance(door.Get());
  EXPECT_EQ(Frame(*member), "b.png");
  RefPtr<ManagedInstance> gadget = NewInstance(gadget_, 2);
  SetMaterialBindingInstance(gadget.Get());
  // The gadget's own m_frame is 2 and would give c.png if it were read; a.png shows that the
  // object was turned down for its class.
  EXPECT_EQ(Frame(*member), "a.png");
}

TEST_F(MaterialBindingScriptTest, ResourceNamesComeFromTheCellOrTheBoundText) {
  RefPtr<MaterialSource> source(new MaterialSource(&class_));
  *source->GetWritableValue<VariableType::kResourceName>(detail_) = MakeName(0, "own/detail.emat");
  RefPtr<Material> material(new Material(&renderer_, &class_, MakeName(0, "m.tmat")));
  ASSERT_TRUE(material->LoadFromSource(*source));
  EXPECT_STREQ(ResourceName::GetPath(material->GetResourceNameParam(detail_)).c_str(),
               "own/detail.emat");
  EXPECT_FALSE(material->GetResourceNameParam(albedo_));  // no cell
  // An index past the two registered parameters gives an empty name too, not a fault.
  EXPECT_FALSE(material->GetResourceNameParam(99));

  // A binding made before the value's first write is kept by it (a second write drops it).
  source = RefPtr<MaterialSource>(new MaterialSource(&class_));
  source->SetBinding(detail_, "g_detail", nullptr);
  *source->GetWritableValue<VariableType::kResourceName>(detail_) = MakeName(0, "own/detail.emat");
  // Loads into the same material a second time, replacing the unbound value from the first source.
  ASSERT_TRUE(material->LoadFromSource(*source));
  // The text is assigned after loading, so the name is taken from the global when asked for, and
  // it wins over the path stored in the cell.
  m_.root()->AssignStringValue("bound/detail.emat", &g_detail_->value.text, true);
  EXPECT_STREQ(ResourceName::GetPath(material->GetResourceNameParam(detail_)).c_str(),
               "bound/detail.emat");
}

}  // namespace
}  // namespace tsr
