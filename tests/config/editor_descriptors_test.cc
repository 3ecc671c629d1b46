/*
 * Registers the variables of the documentation and welcome screen descriptors against a small
 * registry, then checks the declared table and the object class each variable was resolved to. The
 * link class has to be in the registry before RegisterVariables runs, since that call does the
 * lookup.
 */
#include "config/project/editor_descriptors.h"

#include <gtest/gtest.h>

#include "config/declared_variables.h"
#include "reflection/classes/class_registry.h"

namespace tsr {
namespace {

using test::ExpectVariables;

// A stand-in for the link classes, which are registered elsewhere.
class LinkClass : public BaseClass {
 public:
  using BaseClass::BaseClass;
};

TEST(EditorDescriptorsTest, DocumentationHoldsAnArrayOfLinks) {
  ClassRegistry registry;
  LinkClass link("FDDocumentationLink", nullptr);
  registry.AddClass(&link);
  FDDocumentationClass documentation("FDDocumentation", nullptr);
  documentation.RegisterVariables(&registry, nullptr);
  ExpectVariables(documentation, {{VariableType::kObjectArray, "Links", nullptr, "object", nullptr,
                                   nullptr, nullptr}});
  // Compares pointers: the variable must refer to the very descriptor that was added.
  EXPECT_EQ(documentation.GetVariable(FDDocumentationClass::links_index).object_class, &link);
  EXPECT_EQ(documentation.GetEditorInfo()->flags[2], 0);  // set by the registrator only
}

TEST(EditorDescriptorsTest, WelcomeScreenHoldsALogoAndLinks) {
  ClassRegistry registry;
  LinkClass link("WelcomeScreenLink", nullptr);
  registry.AddClass(&link);
  WelcomeScreenClass welcome("WelcomeScreen", nullptr);
  welcome.RegisterVariables(&registry, nullptr);
  ExpectVariables(
      welcome,
      {{VariableType::kObject, "LogoLink", nullptr, "object", nullptr, nullptr, nullptr},
       {VariableType::kString, "LogoImagePath", nullptr, "editbox", nullptr, nullptr, nullptr},
       {VariableType::kObjectArray, "Links", nullptr, "object", nullptr, nullptr, nullptr}});
  // The single object and the array both resolve to the same link class, while the string variable
  // between them keeps a null object class.
  EXPECT_EQ(welcome.GetVariable(WelcomeScreenClass::logo_link_index).object_class, &link);
  EXPECT_EQ(welcome.GetVariable(WelcomeScreenClass::links_index).object_class, &link);
  EXPECT_EQ(welcome.GetVariable(WelcomeScreenClass::logo_image_path_index).object_class, nullptr);

  // Without the link class in the registry, and without an engine, none is found.
  ClassRegistry empty;
  // A fresh descriptor is used because the one above already holds its resolved classes.
  WelcomeScreenClass unresolved("WelcomeScreen", nullptr);
  unresolved.RegisterVariables(&empty, nullptr);
  EXPECT_EQ(unresolved.GetVariable(WelcomeScreenClass::links_index).object_class, nullptr);
}

}  // namespace
}  // namespace tsr
