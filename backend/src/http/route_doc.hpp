// What a route tells a reader of the API beside its pattern: a summary, the answer's record and
// the error statuses it can give. The JSON Schemas come from the same declared records the layer
// decodes and encodes, so the description follows the code.
#pragma once
#include "json/records.hpp"

#include <boost/core/demangle.hpp>
#include <boost/describe.hpp>
#include <boost/json.hpp>
#include <boost/mp11.hpp>

#include <algorithm>
#include <string>
#include <string_view>
#include <tuple>
#include <typeinfo>
#include <vector>

namespace wayfold::http {

// The named record schemas met so far (an OpenAPI document's components/schemas).
class Schemas {
public:
    template <class T>
    boost::json::value of();
    const boost::json::object& components() const { return components_; }

private:
    template <class T>
    boost::json::value record();
    boost::json::object components_;
};

using SchemaFn = boost::json::value (*)(Schemas&);

template <class T>
boost::json::value schema_of(Schemas& schemas) {
    return schemas.of<T>();
}

// A record's name: its type's, without the namespaces.
template <class T>
std::string record_name() {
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
    } else if constexpr (std::is_same_v<T, std::string>) {
        return bj::object{{"type", "string"}};
    } else if constexpr (std::is_same_v<T, bj::value>) {
        return bj::object{};
    } else if constexpr (is_optional<T>::value) {
        return bj::object{{"anyOf", bj::array{of<typename T::value_type>(), bj::object{{"type", "null"}}}}};
    } else if constexpr (is_vector<T>::value) {
        return bj::object{{"type", "array"}, {"items", of<typename T::value_type>()}};
    } else if constexpr (is_string_map<T>::value) {
        return bj::object{{"type", "object"}, {"additionalProperties", of<typename T::mapped_type>()}};
    } else {
        static_assert(Described<T>, "no schema for this type");
        const std::string name = record_name<T>();
        if (!components_.contains(name)) {
            components_[name] = nullptr;  // a record that holds itself refers to its own name
            components_[name] = record<T>();
        }
        return bj::object{{"$ref", "#/components/schemas/" + name}};
    }
}

template <class T>
boost::json::value Schemas::record() {
    namespace bj = boost::json;
    bj::object properties;
    bj::array required;
    boost::mp11::mp_for_each<json::detail::members_of<T>>([&](auto member) {
        using Member = std::remove_cvref_t<decltype(std::declval<T&>().*member.pointer)>;
        // A member left out when absent is never null.
        if constexpr (json::detail::is_optional<Member>::value && json::detail::HasOmitted<T>) {
            const auto& omitted = T::omitted_when_absent;
            if (std::find(omitted.begin(), omitted.end(), std::string_view(member.name)) != omitted.end()) {
                properties[member.name] = of<typename Member::value_type>();
                return;
            }
        }
        properties[member.name] = of<Member>();
        if constexpr (json::detail::HasRequired<T>) {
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

struct RouteDoc {
    std::string summary;
    Answer answer;
    std::vector<unsigned> errors;  // beside 422, which a route with inputs gives by itself
};

}  // namespace wayfold::http
