// What a route tells a reader of the API beside its pattern: a summary, the answer's record and
// the kinds of error it can raise. The JSON Schemas come from the same declared records the layer
// decodes and encodes, so the description follows the code.
#pragma once
#include "core/error_kinds.hpp"
#include "core/json/records.hpp"

#include <boost/core/demangle.hpp>
#include <boost/describe.hpp>
#include <boost/json.hpp>
#include <boost/mp11.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace wayfold::http {

// The named record schemas met so far (an OpenAPI document's components/schemas).
//
// A record is described as it is written (every member but an optional one left out when empty is
// always there) or, while `reading` is on, as it is read (only the members it requires; the rest
// keep their defaults). A record read and written under one name gets a second schema named
// "<name>Input" when the two differ. Describe every answer before the first input, so that the
// plain name is the written form.
class Schemas {
public:
    template <class T>
    boost::json::value of();
    const boost::json::object& components() const { return components_; }
    void reading(bool on) { reading_ = on; }

private:
    template <class T>
    boost::json::value record();
    template <class T, class Make>
    boost::json::value named(Make make);
    boost::json::object components_;
    bool reading_ = false;
    std::vector<std::string> read_now_;  // the records being described for reading, outermost first
};

// A union of records, named for the description alone: one of the types of its `one_of` list
// (boost::mp11::mp_list<...>).
template <class T>
concept OneOf = requires {
    typename T::one_of;
};

using SchemaFn = boost::json::value (*)(Schemas&);

template <class T>
boost::json::value schema_of(Schemas& schemas) {
    return schemas.of<T>();
}

// A record's name: its `schema_name` if it has one, else its type's, without the namespaces.
template <class T>
std::string record_name() {
    if constexpr (requires { T::schema_name; }) return std::string(T::schema_name);
    std::string name = boost::core::demangle(typeid(T).name());
    const auto colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

template <class T>
boost::json::value Schemas::of() {
    namespace bj = boost::json;
    using namespace json::detail;
    if constexpr (std::is_same_v<T, bool>) {
        return bj::object{{"type", "boolean"}};
    } else if constexpr (std::is_integral_v<T>) {
        return bj::object{{"type", "integer"}, {"format", "int64"}};
    } else if constexpr (std::is_floating_point_v<T>) {
        return bj::object{{"type", "number"}};
    } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>) {
        return bj::object{{"type", "string"}};
    } else if constexpr (std::is_same_v<T, bj::value>) {
        return bj::object{};
    } else if constexpr (std::is_same_v<T, json::Location>) {
        return bj::object{{"type", "array"}, {"items", bj::object{{"type", bj::array{"string", "integer"}}}}};
    } else if constexpr (is_const<T>::value) {
        return bj::object{{"const", T::value}};
    } else if constexpr (DescribedEnum<T>) {
        bj::array names;
        boost::mp11::mp_for_each<boost::describe::describe_enumerators<T>>(
            [&](auto e) { names.push_back(bj::string(json::detail::wire_name(e.name))); });
        return bj::object{{"type", "string"}, {"enum", std::move(names)}};
    } else if constexpr (is_optional<T>::value) {
        return bj::object{{"anyOf", bj::array{of<typename T::value_type>(), bj::object{{"type", "null"}}}}};
    } else if constexpr (is_vector<T>::value) {
        return bj::object{{"type", "array"}, {"items", of<typename T::value_type>()}};
    } else if constexpr (is_array<T>::value) {
        constexpr auto size = static_cast<std::int64_t>(std::tuple_size_v<T>);
        bj::array items;
        for (std::int64_t i = 0; i < size; ++i) items.push_back(of<typename T::value_type>());
        return bj::object{{"type", "array"}, {"prefixItems", std::move(items)}, {"minItems", size}, {"maxItems", size}};
    } else if constexpr (is_string_map<T>::value || is_ordered_map<T>::value) {
        return bj::object{{"type", "object"}, {"additionalProperties", of<typename T::mapped_type>()}};
    } else if constexpr (OneOf<T>) {
        return named<T>([this] {
            bj::array alternatives;
            boost::mp11::mp_for_each<boost::mp11::mp_transform<std::add_pointer_t, typename T::one_of>>(
                [&](auto* alternative) { alternatives.push_back(of<std::remove_pointer_t<decltype(alternative)>>()); });
            return bj::object{{"oneOf", std::move(alternatives)}};
        });
    } else {
        static_assert(Described<T>, "no schema for this type");
        return named<T>([this] { return record<T>(); });
    }
}

template <class T, class Make>
boost::json::value Schemas::named(Make make) {
    const auto ref = [](const std::string& name) {
        return boost::json::value(boost::json::object{{"$ref", "#/components/schemas/" + name}});
    };
    std::string name = record_name<T>();
    if (!reading_ || std::find(read_now_.begin(), read_now_.end(), name) != read_now_.end()) {
        if (!components_.contains(name)) {
            components_[name] = nullptr;  // a record that holds itself refers to its own name
            components_[name] = make();
        }
        return ref(name);
    }
    read_now_.push_back(name);
    boost::json::value schema = make();
    read_now_.pop_back();
    if (const boost::json::value* written = components_.if_contains(name); written && *written != schema)
        name += "Input";
    components_[name] = std::move(schema);
    return ref(name);
}

template <class T>
boost::json::value Schemas::record() {
    namespace bj = boost::json;
    bj::object properties;
    bj::array required;
    boost::mp11::mp_for_each<json::detail::members_of<T>>([&](auto member) {
        using Member = std::remove_cvref_t<decltype(std::declval<T&>().*member.pointer)>;
        // An optional member is left out of the text when empty, never written as null.
        if constexpr (json::detail::is_optional<Member>::value && !json::detail::is_nullable<Member>::value)
            properties[member.name] = of<typename Member::value_type>();
        else
            properties[member.name] = of<Member>();
        if (const auto most = json::detail::list_limit<T>(member.name))
            properties[member.name].as_object()["maxItems"] = static_cast<std::int64_t>(*most);
        if (!reading_) {
            if constexpr (!json::detail::is_optional<Member>::value || json::detail::is_nullable<Member>::value)
                required.emplace_back(member.name);
        } else if constexpr (json::detail::HasRequired<T>) {
            const auto& names = T::required_fields;
            if (std::find(names.begin(), names.end(), std::string_view(member.name)) != names.end())
                required.emplace_back(member.name);
        }
    });
    bj::object schema{{"type", "object"}, {"properties", std::move(properties)}};
    if (!required.empty()) schema["required"] = std::move(required);
    return schema;
}

// A declared input of a route: the query's record (one parameter per member) or the body's.
struct InputDoc {
    enum class Place { query, body } place;
    SchemaFn schema;
    // The query's members with their schemas and whether they are required.
    std::vector<std::tuple<std::string, SchemaFn, bool>> (*members)() = nullptr;
};

template <class T>
std::vector<std::tuple<std::string, SchemaFn, bool>> record_members() {
    std::vector<std::tuple<std::string, SchemaFn, bool>> out;
    boost::mp11::mp_for_each<json::detail::members_of<T>>([&](auto member) {
        using Member = std::remove_cvref_t<decltype(std::declval<T&>().*member.pointer)>;
        bool required = false;
        if constexpr (json::detail::HasRequired<T>) {
            const auto& names = T::required_fields;
            required = std::find(names.begin(), names.end(), std::string_view(member.name)) != names.end();
        }
        out.emplace_back(member.name, &schema_of<Member>, required);
    });
    return out;
}

// The answer of a route: a record in JSON, or another media type described in words.
struct Answer {
    std::string media_type = "application/json";
    SchemaFn schema = nullptr;
    boost::json::value shape;  // the schema written out, for the few answers built without a record
    std::string description = "Success";
};

template <class T>
Answer answer(std::string description = "Success") {
    return {"application/json", &schema_of<T>, nullptr, std::move(description)};
}
inline Answer answer_shaped(boost::json::value shape, std::string description = "Success") {
    return {"application/json", nullptr, std::move(shape), std::move(description)};
}
inline Answer answer_text(std::string media_type, std::string description) {
    return {std::move(media_type), nullptr, boost::json::object{{"type", "string"}}, std::move(description)};
}

// A stream of server-sent events, each "data: " and one JSON text of the record T.
template <class T>
Answer answer_events(std::string description) {
    return {"text/event-stream",
            [](Schemas& schemas) -> boost::json::value {
                return boost::json::object{
                    {"type", "string"}, {"contentMediaType", "application/json"}, {"contentSchema", schemas.of<T>()}};
            },
            nullptr, std::move(description)};
}

struct RouteDoc {
    std::string summary;
    Answer answer;
    std::vector<ErrorKind> errors;  // what its work may raise; 422 and the guard's refusals come beside
};

}  // namespace wayfold::http
