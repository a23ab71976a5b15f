/*
 * Keeps component types findable by name, looks up their entries, calls operations, and reads or
 * writes colours and object references as JSON. ComponentRegistry::add passes a type to enlist,
 * which stores a plain pointer, so the type must outlive its use here; add passes function-local
 * statics. Gathered field lists hold for one value of detail::fieldsRevision, which adding a field
 * or setting a base bumps. Bad content is reported by throwing FieldError, which callOperation
 * turns into a log line and a false result.
 */
#include "platform/core/registry.h"

#include "platform/core/log.h"
#include "platform/core/scene.h"

#include <cxxabi.h>
#include <fmt/format.h>

#include <cstdlib>
#include <map>

namespace kestrel {

namespace {
std::map<std::string, const ComponentType*, std::less<>>& byName() {
    static std::map<std::string, const ComponentType*, std::less<>> m;
    return m;
}
std::vector<const ComponentType*>& allTypes() {
    static std::vector<const ComponentType*> v;
    return v;
}

// Walks from the given type up through its bases and returns the first match, so a derived entry
// hides a base entry of the same name. The member pointer picks which list to search.
template <class Info>
const Info* findIn(const ComponentType* t, std::vector<Info> ComponentType::*list, std::string_view n) {
    for (; t; t = t->base)
        for (const Info& i : t->*list)
            if (i.name == n) return &i;
    return nullptr;
}
}  // namespace

const FieldInfo* ComponentType::field(std::string_view n) const { return findIn(this, &ComponentType::fields, n); }
const OpInfo* ComponentType::op(std::string_view n) const { return findIn(this, &ComponentType::ops, n); }
const MessageInfo* ComponentType::message(std::string_view n) const {
    return findIn(this, &ComponentType::messages, n);
}
const RoutineInfo* ComponentType::routine(std::string_view n) const {
    return findIn(this, &ComponentType::routines, n);
}

// Starts from the base's own gathered list, so the recursion brings the whole chain up to date.
// With base fields a, b and derived fields b, c the result is a, derived b, c: a replaced field
// keeps the base's position. The pointers lead into the fields vectors, so a change to those must
// bump the revision.
void ComponentType::gatherFields() const {
    if (fieldsRevision_ == detail::fieldsRevision) return;
    std::vector<const FieldInfo*> out;
    if (base) out = base->allFields();
    for (const FieldInfo& f : fields) {
        // A field declared again by the derived type replaces the base's.
        auto same = std::find_if(out.begin(), out.end(), [&](const FieldInfo* o) { return o->name == f.name; });
        if (same != out.end())
            *same = &f;
        else
            out.push_back(&f);
    }
    allFields_ = std::move(out);
    refFields_.clear();
    for (const FieldInfo* f : allFields_)
        if (f->remap) refFields_.push_back(f);
    fieldsRevision_ = detail::fieldsRevision;
}

const std::vector<const FieldInfo*>& ComponentType::allFields() const {
    gatherFields();
    return allFields_;
}

const std::vector<const FieldInfo*>& ComponentType::refFields() const {
    gatherFields();
    return refFields_;
}

std::string opArgKindName(OpArgKind k) {
    switch (k) {
        case OpArgKind::None: return "no argument";
        case OpArgKind::Int: return "an integer";
        case OpArgKind::Float: return "a number";
        case OpArgKind::Text: return "a text";
        case OpArgKind::Object: return "a scene object";
    }
    return "?";
}

const ComponentType* ComponentRegistry::find(std::string_view name) {
    auto it = byName().find(name);
    return it == byName().end() ? nullptr : it->second;
}

const std::vector<const ComponentType*>& ComponentRegistry::all() { return allTypes(); }

// Registering a name again makes it lead to the newest type, while the list of all types holds
// each type once however often it is added.
void ComponentRegistry::enlist(ComponentType& type) {
    auto [it, inserted] = byName().emplace(type.name, &type);
    if (!inserted) it->second = &type;
    if (std::find(allTypes().begin(), allTypes().end(), &type) == allTypes().end()) allTypes().push_back(&type);
}

std::string detail::demangle(const char* name) {
    int status = 0;
    char* d = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string out = (status == 0 && d) ? d : name;
    // The demangled text is malloc'd and must be freed here; on failure the pointer is null, which
    // free accepts, and the raw name is used.
    std::free(d);
    // Drop namespaces: "kestrel::GameManager" reads as "GameManager".
    auto colon = out.rfind("::");
    // Template names stay whole because the last "::" may lie inside the arguments: a::B<c::D>
    // would be cut to "D>".
    if (colon != std::string::npos && out.find('<') == std::string::npos) out = out.substr(colon + 2);
    return out;
}

void logMessageTypeMismatch(const std::string& message, Component& c) {
    Log::error(fmt::format("Message \"{}\" to {} on \"{}\" carries the wrong kind of value", message, c.type().name,
                           c.object().path()));
}

bool callOperation(Component& c, std::string_view opName, const OpArg& arg) {
    const OpInfo* op = c.type().op(opName);
    if (!op) {
        Log::error(fmt::format("{} on \"{}\" has no operation \"{}\"", c.type().name, c.object().path(), opName));
        return false;
    }
    // A FieldError comes from an argument of the wrong kind or from the operation itself; other
    // exceptions pass through to the caller.
    try {
        op->call(c, arg);
    } catch (const FieldError& e) {
        Log::error(fmt::format("{} on \"{}\": {}", c.type().name, c.object().path(), e.what()));
        return false;
    }
    return true;
}

std::string jsonTypeName(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "an integer";
        case Json::value_t::number_float: return "a number";
        case Json::value_t::string: return "a text";
        case Json::value_t::array: return "an array";
        case Json::value_t::object: return "an object";
        default: return "a value of another kind";
    }
}

// The result is assigned last, so a FieldError leaves the old colour in place. Text "#ff8000"
// gives 1, 128/255 (about 0.502), 0 and alpha 1, while array numbers are passed on unscaled.
void FieldCodec<Color>::read(const Json& j, Color& out, FieldContext&) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        auto hex = [&](size_t i) -> float {
            auto digit = [&](char ch) -> int {
                if (ch >= '0' && ch <= '9') return ch - '0';
                if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
                if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
                throw FieldError("bad hex digit in colour \"" + s + "\"");
            };
            return static_cast<float>(digit(s[i]) * 16 + digit(s[i + 1])) / 255.0f;
        };
        // The length is checked before a digit is read, which keeps hex from indexing past the
        // end.
        if (s.size() != 7 && s.size() != 9) throw FieldError("expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
        if (s[0] != '#') throw FieldError("expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
        out = Color(hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f);
        return;
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4))
        throw FieldError("expected a colour as [r, g, b], [r, g, b, a] or \"#rrggbb\"");
    float v[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) throw FieldError("colour element " + std::to_string(i) + " is " + jsonTypeName(j[i]));
        v[i] = j[i].get<float>();
    }
    out = Color(v[0], v[1], v[2], v[3]);
}

// Null and an empty text both mean no object, so content can clear a reference; a path that finds
// nothing is an error instead.
SceneObject* readObjectPath(const Json& j, FieldContext& c) {
    if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) return nullptr;
    if (!j.is_string()) throw FieldError("expected an object path, found " + jsonTypeName(j));
    auto path = j.get<std::string>();
    SceneObject* o = c.findObject(path);
    if (!o) throw FieldError("no object \"" + path + "\"");
    return o;
}

void FieldCodec<Ref<SceneObject>>::read(const Json& j, Ref<SceneObject>& out, FieldContext& c) {
    out = Ref<SceneObject>(readObjectPath(j, c));
}

// A reference whose target is gone is written as null, which read takes back as no object.
Json FieldCodec<Ref<SceneObject>>::write(const Ref<SceneObject>& r) {
    SceneObject* o = r.get();
    if (!o) return nullptr;
    return o->path();
}

}  // namespace kestrel
