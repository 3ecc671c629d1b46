#pragma once
// The GObject peer of our class descriptors, for the benchmarks that compare making descriptors
// with GLib registering classes: one GObject class per descriptor whose class_init installs one
// GParamSpec per declaration (name, blurb, range and default). The peer's model is read once
// from declared descriptors, outside the timing.
//
//   std::vector<GObjectPeerClass> peers;
//   for (auto& descriptor : declared) peers.push_back(DescribeForGObject(*descriptor));
//   RegisterGObjectPeer(peers[0], "TsrBench1Weather");  // per round: type names must be new

#include <glib-object.h>

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "reflection/classes/base_class.h"
#include "reflection/variables/variable_decl.h"
#include "reflection/variables/variable_type.h"

namespace tsr::bench {

struct GObjectPeerProperty {
  std::string name;
  std::string blurb;
  VariableType type = VariableType::kNull;
  double minimum = -1e9;
  double maximum = 1e9;
  double default_value = 0;
  std::string default_text;
};

struct GObjectPeerClass {
  std::string name;
  std::vector<GObjectPeerProperty> properties;
};

// The declarations of a descriptor after RegisterVariables. GObject property names allow
// letters, digits and '-' only; defaults are kept inside the range, as GLib requires.
inline GObjectPeerClass DescribeForGObject(const BaseClass& descriptor) {
  GObjectPeerClass peer{descriptor.GetName(), {}};
  for (const VariableDecl& decl : descriptor.GetVariables()) {
    GObjectPeerProperty property;
    for (const char* c = decl.name; *c != '\0'; ++c) property.name += (*c == '_') ? '-' : *c;
    property.blurb = decl.description != nullptr ? decl.description : "";
    property.type = decl.type;
    if (decl.range_text != nullptr) {
      std::sscanf(decl.range_text, "%lf %lf", &property.minimum, &property.maximum);
    }
    if (decl.default_text != nullptr) {
      property.default_text = decl.default_text;
      property.default_value = property.default_text == "true" ? 1 : std::atof(decl.default_text);
    }
    if (property.default_value < property.minimum) property.minimum = property.default_value;
    if (property.default_value > property.maximum) property.maximum = property.default_value;
    peer.properties.push_back(property);
  }
  return peer;
}

inline GParamSpec* MakeGObjectParamSpec(const GObjectPeerProperty& p) {
  const char* name = p.name.c_str();
  const char* blurb = p.blurb.c_str();
  const auto flags = static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
  switch (p.type) {
    case VariableType::kInteger:
      return g_param_spec_int(name, name, blurb, static_cast<int>(p.minimum),
                              static_cast<int>(p.maximum), static_cast<int>(p.default_value),
                              flags);
    case VariableType::kScalar:
      return g_param_spec_float(name, name, blurb, static_cast<float>(p.minimum),
                                static_cast<float>(p.maximum), static_cast<float>(p.default_value),
                                flags);
    case VariableType::kBoolean:
      return g_param_spec_boolean(name, name, blurb, p.default_value != 0, flags);
    case VariableType::kString:
    case VariableType::kResourceName:
      return g_param_spec_string(name, name, blurb,
                                 p.default_text.empty() ? nullptr : p.default_text.c_str(), flags);
    case VariableType::kStringArray:
    case VariableType::kResourceNameArray:
      return g_param_spec_boxed(name, name, blurb, G_TYPE_STRV, flags);
    case VariableType::kScalarArray:
      return g_param_spec_boxed(name, name, blurb, G_TYPE_ARRAY, flags);
    default:  // vectors and object arrays
      return g_param_spec_pointer(name, name, blurb, flags);
  }
}

namespace gobject_peer_detail {

// GObject installs properties only on classes that can set and get them.
inline void SetProperty(GObject*, guint, const GValue*, GParamSpec*) {}
inline void GetProperty(GObject*, guint, GValue*, GParamSpec*) {}

inline void ClassInit(gpointer klass, gpointer data) {
  auto* object_class = G_OBJECT_CLASS(klass);
  object_class->set_property = SetProperty;
  object_class->get_property = GetProperty;
  guint id = 1;
  for (const GObjectPeerProperty& p : static_cast<const GObjectPeerClass*>(data)->properties) {
    g_object_class_install_property(object_class, id++, MakeGObjectParamSpec(p));
  }
}

}  // namespace gobject_peer_detail

// Registers the peer under a new type name and makes its class (class_init runs here). GObject
// types cannot be unregistered: every call needs a name not used before. `peer` must outlive
// the call.
inline GType RegisterGObjectPeer(const GObjectPeerClass& peer, const char* type_name) {
  GTypeInfo info{};
  info.class_size = sizeof(GObjectClass);
  info.class_init = gobject_peer_detail::ClassInit;
  info.class_data = &peer;
  info.instance_size = sizeof(GObject);
  const GType type = g_type_register_static(G_TYPE_OBJECT, type_name, &info, GTypeFlags{});
  g_type_class_ref(type);
  return type;
}

}  // namespace tsr::bench
