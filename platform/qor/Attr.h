// Qor::QorAttr: the descriptor of one registered attribute, and Qor::AttrRow, the constant
// row from which a registration builds it.
//
//   inline constexpr Qor::ParamRow kLed[] = {{"led", "Qor::Name"}};
//   inline constexpr Qor::AttrRow doDisplayLed{
//       "doDisplayLed", Qor::AttrKind::method, "void", "", "", kLed, 161,
//       Qor::IntrospectionCategory::method, 0};
//   Qor::QorAttr* a = Qor::attrRegister(type, doDisplayLed);   // Registration.h
//   a->arguments()[0].name;                                    // "led"
//
// An attribute has a name, a value type (a type name such as "Led::Set" or "bool"), a kind, an
// identifier, an introspection category and properties. A keyed collection also has a key type
// and, when its key is an attribute of the element, a key name. A method has parameters; an
// instantiating reference or collection has the constructor arguments of what it creates.
// Both are kept as `arguments()`, name and type-name pairs in order.
//
// Identifiers are unique within a type and its bases; framework-internal attributes carry 0,
// which generic access never answers to. Descriptors live as long as their type.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/qor/Notifier.h"
#include "platform/qor/Ptr.h"
#include "platform/qor/String8.h"

namespace Qor {

enum class AttrKind : std::uint8_t {
  reference,            // a counted pointer
  value,                // a plain value
  referenceCollection,  // keyed collection of counted pointers
  valueCollection,      // keyed collection of plain values
  method,               // callable with an argument list
};

enum class IntrospectionCategory : std::uint8_t { data, dataCollection, method, internal };

// Attribute properties, or-ed together.
enum AttrProperty : std::uint32_t {
  attrInstantiating = 1u << 0,   // a reference or collection that creates what it holds
  attrConstructorArg = 1u << 1,  // set from the owner's constructor
  attrWatched = 1u << 2,         // followed by a reactor of the owner
  attrNotifying = 1u << 3,       // its changes are notified
};

struct ParamRow {
  char const* name;
  char const* typeName;
};

// One attribute as a registration table states it. Empty strings stand for "none".
struct AttrRow {
  char const* name;
  AttrKind kind;
  char const* valueType;
  char const* keyName;
  char const* keyType;
  std::span<ParamRow const> arguments;
  AttributeId id;
  IntrospectionCategory category;
  std::uint32_t properties;

  constexpr bool hasKeyOrArguments() const { return (keyName && *keyName) || !arguments.empty(); }
};

struct Param {
  String8 name;
  String8 typeName;
  friend bool operator==(Param const&, Param const&) = default;
};

class QorAttr : public PtrInterface {
 public:
  QorAttr(String8 name, String8 valueType, AttrKind kind, AttributeId id, std::uint32_t properties)
      : name_(std::move(name)),
        valueType_(std::move(valueType)),
        kind_(kind),
        id_(id),
        properties_(properties) {}

  String8 const& name() const { return name_; }
  String8 const& valueType() const { return valueType_; }
  AttrKind kind() const { return kind_; }
  AttributeId id() const { return id_; }
  std::uint32_t properties() const { return properties_; }
  bool has(AttrProperty p) const { return (properties_ & p) != 0; }
  bool isCollection() const {
    return kind_ == AttrKind::referenceCollection || kind_ == AttrKind::valueCollection;
  }

  String8 const& keyName() const { return keyName_; }
  String8 const& keyType() const { return keyType_; }
  void keyTypeIs(String8 t) { keyType_ = std::move(t); }
  void keyNameIs(String8 n) { keyName_ = std::move(n); }

  // Method parameters, or the constructor arguments of what an instantiating attribute creates.
  std::vector<Param> const& arguments() const { return arguments_; }
  void argumentEnq(String8 name, String8 typeName) {
    arguments_.push_back({std::move(name), std::move(typeName)});
  }

  IntrospectionCategory category() const { return category_; }
  void categoryIs(IntrospectionCategory c) { category_ = c; }

  // A copy for a derived type that registers its base's attributes again.
  Ptr<QorAttr> copy() const { return new QorAttr(*this); }

 private:
  QorAttr(QorAttr const&) = default;

  String8 name_;
  String8 valueType_;
  AttrKind kind_;
  AttributeId id_;
  std::uint32_t properties_;
  String8 keyName_;
  String8 keyType_;
  std::vector<Param> arguments_;
  IntrospectionCategory category_ = IntrospectionCategory::data;
};

char const* kindName(AttrKind kind);
char const* categoryName(IntrospectionCategory category);

}  // namespace Qor
