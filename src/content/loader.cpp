/*
 * Turns JSON scene and template files into scene objects. A file is normally built twice: first
 * into a scratch scene, where any mistake throws a ContentError, and then into the real one, so a
 * bad file fails before its own objects appear there; known_ skips the first pass. Each pass is a
 * Build, which makes all objects, queues their component fields, and sets those at the end.
 * Templates load on first use, also from within another file's build, and are cached in
 * templates_, while loading_ tracks those in progress to catch cycles. Callers at the edge turn
 * ContentError into log lines or lists of messages.
 */
#include "content/loader.h"

#include "platform/app/json_source.h"
#include "platform/app/program_cache.h"
#include "platform/app/read_file.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

namespace kestrel {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// Lists the .json files of one folder by name without extension; a missing folder gives an empty
// list. Directory order is unspecified, so the sort is what keeps scene lists, error texts and the
// content digest the same from run to run.
std::vector<std::string> jsonStems(const std::string& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return out;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().extension() == ".json") out.push_back(e.path().stem().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Joins the names for an error message, as in "name, tag, active"; no names give an empty text.
template <class Map>
std::string knownNames(const Map& names) {
    std::string s;
    for (const auto& n : names) s += (s.empty() ? "" : ", ") + std::string(n);
    return s;
}

// The member `key` of an object, or null (also when `spec` is not an object): one lookup,
// where contains() and [] made two, each measuring the key's text at every comparison.
const Json* member(const Json& spec, std::string_view key) {
    if (!spec.is_object()) return nullptr;
    const auto it = spec.find(key);
    // Points into spec itself, so it must not outlive that JSON. A key whose value is JSON null
    // still gives a non-null pointer.
    return it == spec.end() ? nullptr : &*it;
}

// Turns the reader's error into ContentError, the one type that loadTemplates, validateScenes and
// the scene builders catch.
JsonSource readSource(const std::string& path, bool known = false) {
    try {
        return JsonSource::load(path, known);
    } catch (const JsonSourceError& e) {
        throw ContentError(e.what());
    }
}

}  // namespace

// One pass over one file: makes its objects in `target` (as never-live templates
// for a check or a template file, as scene objects otherwise), then sets every
// field once all objects exist, so references may point forward.
struct ContentLoader::Build : FieldContext {
    // Keeps references, so the loader, the source and both scenes must outlive the Build. One
    // Build serves one pass, as roots, copied and pending are not cleared.
    Build(ContentLoader& l, const JsonSource& s, Scene& t, bool tpl, Scene& live)
        : loader(l), src(s), target(t), asTemplates(tpl), liveScene(live) {}

    ContentLoader& loader;
    const JsonSource& src;
    Scene& target;
    bool asTemplates;
    Scene& liveScene;  // holds the templates and the objects kept across loads
    bool templateFile = false;
    std::string templateName;  // the template a template file builds
    // Parentless objects made by this pass, where findObject starts its search.
    std::vector<SceneObject*> roots;
    std::unordered_set<const SceneObject*> copied;  // objects that came from a template
    // A "fields" block waiting for setFields. It points into the JSON of src and at a component
    // already on its object.
    struct Pending {
        Component* component;
        const ComponentType* type;
        const Json* fields;
        std::string path;
    };
    std::vector<Pending> pending;

    // Each error names the place in the file and the object's path. atKey is set where the key
    // itself is wrong, as with an unknown entry, and left off where the value is.
    [[noreturn]] void fail(const Json& at, const std::string& path, const std::string& what, bool atKey = false) const {
        throw ContentError(fmt::format("{}: object \"{}\": {}", src.where(at, atKey), path, what));
    }

    // Only a root has to be created as a template or a scene object; a child goes under its parent
    // in either case.
    SceneObject& make(const std::string& name, SceneObject* parent) {
        if (parent) return target.createObject(name, parent);
        SceneObject& o = asTemplates ? target.createTemplate(name) : target.createObject(name);
        roots.push_back(&o);
        return o;
    }

    // Makes a misspelt key an error instead of a setting that is quietly ignored. spec must
    // already be known to be an object.
    void checkKeys(const Json& spec, const std::string& path, std::initializer_list<std::string_view> allowed) const {
        for (auto it = spec.begin(); it != spec.end(); ++it) {
            if (std::find(allowed.begin(), allowed.end(), std::string_view(it.key())) == allowed.end()) {
                std::vector<std::string> names(allowed.begin(), allowed.end());
                fail(it.value(), path, fmt::format("unknown entry \"{}\" (known: {})", it.key(), knownNames(names)),
                     true);
            }
        }
    }

    // The caller must have checked that "name" is present, since [] on const JSON does not allow a
    // missing key. A '/' is refused because findObject splits paths on it.
    std::string nameOf(const Json& spec, const std::string& path) const {
        const Json& n = spec["name"];
        if (!n.is_string() || n.get<std::string>().empty()) fail(n, path, "name: expected a non-empty text");
        std::string s = n.get<std::string>();
        if (s.find('/') != std::string::npos) fail(n, path, "name: \"" + s + "\" cannot hold '/', which separates paths");
        return s;
    }

    SceneObject& object(const Json& spec, SceneObject* parent, const std::string& parentPath) {
        const std::string where = parentPath.empty() ? "(root)" : parentPath + "/(unnamed)";
        if (!spec.is_object()) fail(spec, where, "an object entry is a JSON object");
        checkKeys(spec, where, {"name", "tag", "active", "transform", "components", "children", "template"});
        SceneObject* o = nullptr;
        std::string name;
        if (const Json* tp = member(spec, "template")) {
            const Json& t = *tp;
            if (!t.is_string() || t.get<std::string>().empty()) fail(t, where, "template: expected a template name");
            // May load the template's file on the spot, and always through the live scene, so even
            // a check pass can leave newly loaded templates there.
            SceneObject* tpl = loader.findTemplate(t.get<std::string>(), liveScene);
            if (!tpl)
                fail(t, where,
                     fmt::format("template: no template named \"{}\" (templates: {})", t.get<std::string>(),
                                 knownNames(loader.templateNames())));
            // A copy without its own "name" takes the template's.
            name = spec.contains("name") ? nameOf(spec, where) : tpl->name();
            o = &copyTemplate(*tpl, parent, name);
        } else {
            if (!spec.contains("name")) fail(spec, where, "an object needs a \"name\" (or a \"template\")");
            name = nameOf(spec, where);
            o = &make(name, parent);
        }
        apply(*o, spec, parentPath.empty() ? name : parentPath + "/" + name);
        return *o;
    }

    // A copy of a template tree, as Scene::spawn makes, but into this build's target.
    SceneObject& copyTemplate(const SceneObject& tpl, SceneObject* parent, const std::string& name) {
        // As in make, only a parentless copy becomes a template root. The callback notes each
        // copied object, which is how apply later tells template children from those added by the
        // file.
        SceneObject* root = target.copyTree(tpl, parent, asTemplates && !parent,
                                            [&](const SceneObject&, SceneObject& dst) { copied.insert(&dst); });
        root->setName(name);
        if (!parent) roots.push_back(root);
        return *root;
    }

    // Takes exactly three numbers, whole or fractional. Elements are counted from 0 in messages:
    // [1, "a", 3] reports element 1.
    Vec3 vec3(const Json& v, const std::string& path, const char* what) const {
        if (!v.is_array() || v.size() != 3) fail(v, path, fmt::format("{}: expected [x, y, z]", what));
        Vec3 out;
        for (int i = 0; i < 3; ++i) {
            if (!v[i].is_number()) fail(v[i], path, fmt::format("{}: element {} is not a number", what, i));
            out[i] = v[i].get<float>();
        }
        return out;
    }

    // Changes only what spec mentions, so the same code fills a new object and edits a template
    // copy, which keeps the rest. Component fields are queued here, not set.
    void apply(SceneObject& o, const Json& spec, const std::string& path) {
        if (const Json* tp = member(spec, "tag")) {
            const Json& t = *tp;
            if (!t.is_string()) fail(t, path, "tag: expected a text");
            // An empty text clears the tag instead of storing an empty one.
            o.setTag(t.get<std::string>().empty() ? "Untagged" : t.get<std::string>());
        }
        if (const Json* ap = member(spec, "active")) {
            const Json& a = *ap;
            if (!a.is_boolean()) fail(a, path, "active: expected true or false");
            o.setActive(a.get<bool>());
        }
        if (const Json* tp = member(spec, "transform")) {
            const Json& t = *tp;
            if (!t.is_object()) fail(t, path, "transform: expected an object");
            checkKeys(t, path, {"position", "rotation", "scale"});
            // Position, rotation and scale are relative to the parent, and the rotation is given
            // as Euler angles in degrees.
            if (const Json* v = member(t, "position")) o.transform().setLocalPosition(vec3(*v, path, "transform.position"));
            if (const Json* v = member(t, "rotation"))
                o.transform().setLocalRotation(math::euler(vec3(*v, path, "transform.rotation")));
            if (const Json* v = member(t, "scale")) o.transform().setLocalScale(vec3(*v, path, "transform.scale"));
        }
        if (const Json* lp = member(spec, "components")) {
            const Json& list = *lp;
            if (!list.is_array()) fail(list, path, "components: expected an array");
            // How many entries of each component type this object has had so far.
            std::unordered_map<const ComponentType*, size_t> seen;
            for (const Json& entry : list) {
                if (!entry.is_object()) fail(entry, path, "a component entry is an object with \"type\"");
                checkKeys(entry, path, {"type", "enabled", "fields"});
                const Json* tp = member(entry, "type");
                const Json& tn = tp ? *tp : entry;
                if (!tn.is_string()) fail(tn, path, "a component entry needs \"type\": the class name");
                const ComponentType* type = ComponentRegistry::find(tn.get<std::string>());
                if (!type) fail(tn, path, fmt::format("no component class \"{}\"", tn.get<std::string>()));
                // The n-th entry of a type on a template copy edits the copy's n-th
                // component of that type; past those, entries add components.
                size_t nth = seen[type]++;
                Component* c = nullptr;
                // nth drops only when the type matches, because && tests that first. For a second
                // entry nth is 1: the first match lowers it to 0 and the next match is taken. On a
                // new object the only match is the one the first entry made, so the second entry
                // adds another.
                for (const auto& existing : o.components())
                    if (&existing->type() == type && nth-- == 0) {
                        c = existing.get();
                        break;
                    }
                if (!c) {
                    // A type without a create function can be edited where a copy already has it,
                    // but not added.
                    if (!type->create) fail(tn, path, fmt::format("{} cannot be made from content", type->name));
                    c = &o.addComponent(type->create(), *type);
                }
                if (const Json* ep = member(entry, "enabled")) {
                    const Json& e = *ep;
                    if (!e.is_boolean()) fail(e, path, fmt::format("{}.enabled: expected true or false", type->name));
                    c->setEnabled(e.get<bool>());
                }
                if (const Json* fp = member(entry, "fields")) {
                    const Json& f = *fp;
                    if (!f.is_object()) fail(f, path, fmt::format("{}.fields: expected an object", type->name));
                    // Only the address of the block is kept; references in it may name objects
                    // that are not made yet.
                    pending.push_back({c, type, &f, path});
                }
            }
        }
        if (const Json* lp = member(spec, "children")) {
            const Json& list = *lp;
            if (!list.is_array()) fail(list, path, "children: expected an array");
            for (const Json& child : list) {
                // On a template copy, a child entry naming an existing child edits it.
                SceneObject* existing = nullptr;
                // Both the parent and the child must come from a template. Two entries with the
                // same new name therefore make two objects, and an entry with its own "template"
                // adds a child instead of editing one. Among template children of the same name
                // the first is taken.
                if (copied.count(&o) && child.is_object() && !child.contains("template") && child.contains("name") &&
                    child["name"].is_string())
                    for (const auto& ch : o.children())
                        if (ch->name() == child["name"].get<std::string>() && copied.count(ch.get())) {
                            existing = ch.get();
                            break;
                        }
                if (existing) {
                    checkKeys(child, path, {"name", "tag", "active", "transform", "components", "children"});
                    apply(*existing, child, path + "/" + existing->name());
                } else {
                    object(child, &o, path);
                }
            }
        }
    }

    // Runs after all objects exist, in the order the entries were queued. Fields that are not
    // mentioned keep the value they had.
    void setFields() {
        for (const Pending& p : pending) {
            for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
                const FieldInfo* f = p.type->field(it.key());
                if (!f) {
                    std::vector<std::string> names;
                    for (const FieldInfo* fi : p.type->allFields()) names.push_back(fi->name);
                    fail(it.value(), p.path,
                         fmt::format("{} has no field \"{}\" (fields: {})", p.type->name, it.key(),
                                     names.empty() ? "none" : knownNames(names)),
                         true);
                }
                try {
                    // Build passes itself as the context, so a setter can resolve object paths
                    // through findObject. That may load a template, whose own error then arrives
                    // as a ContentError.
                    f->set(*p.component, it.value(), *this);
                } catch (const ContentError& e) {
                    fail(it.value(), p.path, fmt::format("{}.{}: {}", p.type->name, it.key(), e.what()));
                } catch (const std::exception& e) {
                    // Other exceptions, such as a JSON type mismatch, get the same file position
                    // and field name.
                    fail(it.value(), p.path, fmt::format("{}.{}: {}", p.type->name, it.key(), e.what()));
                }
            }
        }
    }

    // Paths start at a root of this file, then at a template's root, then at an
    // object kept across scene loads.
    SceneObject* findObject(std::string_view path) override {
        if (path.empty()) return nullptr;
        // "Base/Gun/Barrel" splits into head "Base" and rest "Gun/Barrel"; without a slash, head
        // is the whole path and rest is empty.
        size_t slash = path.find('/');
        std::string_view head = path.substr(0, slash);
        std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        bool ownRoot = false;
        // Roots may share a name, so a root that lacks the child does not end the search.
        for (SceneObject* r : roots) {
            if (r->name() != head) continue;
            SceneObject* o = rest.empty() ? r : r->find(rest);
            if (o) return o;
            ownRoot = true;
        }
        // A path into this template's own root that names no child is simply not
        // there: looking for the template by that name would be this file again.
        if (ownRoot && templateFile && head == templateName) return nullptr;
        if (SceneObject* t = loader.findTemplate(std::string(head), liveScene)) {
            SceneObject* o = rest.empty() ? t : t->find(rest);
            if (o) return o;
        }
        // Only a scene file may refer to objects in the live scene; in a template such a path
        // gives null.
        if (!templateFile) return liveScene.findIncludingInactive(path);
        return nullptr;
    }

    // The order matters: setFields must come after the last object.
    void runScene() {
        const Json& root = src.root();
        if (!root.is_object()) fail(root, "(file)", "a scene file is an object with \"objects\"");
        checkKeys(root, "(file)", {"objects"});
        if (!root.contains("objects") || !root["objects"].is_array())
            fail(root.contains("objects") ? root["objects"] : root, "(file)", "objects: expected an array of objects");
        for (const Json& spec : root["objects"]) object(spec, nullptr, "");
        setFields();
    }

    // A template file may leave out its name, in which case the file's name is used; a name that
    // is given must match it.
    SceneObject& runTemplate(const std::string& name) {
        templateFile = true;
        templateName = name;
        const Json& root = src.root();
        if (root.is_object() && root.contains("name") && root["name"] != name)
            fail(root["name"], name, fmt::format("name: a template is named as its file, \"{}\"", name));
        SceneObject* o = nullptr;
        // An entry with neither "name" nor "template" would be refused by object(), so it is made
        // here under the file's name. Anything else, including a root that is not an object, goes
        // through object() and its checks.
        if (root.is_object() && !root.contains("name") && !root.contains("template")) {
            SceneObject& made = make(name, nullptr);
            checkKeys(root, name, {"name", "tag", "active", "transform", "components", "children", "template"});
            apply(made, root, name);
            o = &made;
        } else {
            o = &object(root, nullptr, "");
            // A template based on another starts with that one's name. It is renamed before
            // setFields, so that paths in its fields can begin with the new name.
            if (o->name() != name) o->setName(name);
        }
        setFields();
        return *o;
    }
};

ContentLoader::ContentLoader(std::string assetsDir) : dir_(std::move(assetsDir)) {}
ContentLoader::~ContentLoader() = default;

std::vector<std::string> ContentLoader::sceneNames() const { return jsonStems(dir_ + "/scenes"); }
std::vector<std::string> ContentLoader::templateNames() const { return jsonStems(dir_ + "/templates"); }

// Null means there is no such file; a file that exists but is faulty throws. A cached Ref that has
// become empty counts as not loaded, so the template is built again.
SceneObject* ContentLoader::findTemplate(const std::string& name, Scene& scene) {
    auto it = templates_.find(name);
    if (it != templates_.end() && it->second) return it->second.get();
    std::error_code ec;
    if (!fs::is_regular_file(dir_ + "/templates/" + name + ".json", ec)) return nullptr;
    ensureTemplate(name, scene);
    // Looked up afresh, as ensureTemplate has changed the map.
    it = templates_.find(name);
    return it != templates_.end() ? it->second.get() : nullptr;
}

void ContentLoader::ensureTemplate(const std::string& name, Scene& scene) {
    if (auto it = templates_.find(name); it != templates_.end() && it->second) return;
    // loading_ is the stack of templates now being built, so meeting a name again means a cycle.
    // If A uses B and B uses A, the message ends in "A -> B -> A".
    if (std::find(loading_.begin(), loading_.end(), name) != loading_.end()) {
        std::string chain;
        for (const auto& n : loading_) chain += n + " -> ";
        throw ContentError(fmt::format("{}/templates/{}.json: templates refer to each other: {}{}", dir_, name, chain,
                                       name));
    }
    loading_.push_back(name);
    try {
        JsonSource src = readSource(dir_ + "/templates/" + name + ".json", known_);
        loadTemplateSource(src, name, scene, known_);
    } catch (...) {
        // The name must come off on failure too, or the next attempt would be reported as a cycle.
        loading_.pop_back();
        throw;
    }
    loading_.pop_back();
}

void ContentLoader::loadTemplateSource(const JsonSource& src, const std::string& name, Scene& scene, bool known) {
    if (!known) {
        // The scratch scene is declared before the Build that refers to it and goes away with the
        // block, taking the trial objects along.
        Scene scratch;
        Build check(*this, src, scratch, true, scene);
        check.runTemplate(name);
    }
    Build real(*this, src, scene, true, scene);
    // The right side is evaluated first, so a failed build leaves the existing entry alone, and
    // templates loaded during it can be added to the map without harm.
    templates_[name] = Ref<SceneObject>(&real.runTemplate(name));
}

void ContentLoader::loadTemplateText(const std::string& text, const std::string& file, const std::string& name,
                                     Scene& scene) {
    // The lambda lets src be initialised in one step while parse errors still become ContentError.
    JsonSource src = [&] {
        try {
            return JsonSource::parse(text, file);
        } catch (const JsonSourceError& e) {
            throw ContentError(e.what());
        }
    }();
    // Text handed in directly is always checked, whatever known_ says, and replaces the cached
    // entry of that name.
    loadTemplateSource(src, name, scene, false);
}

// Goes on after a failure, so one call reports all faulty templates. Those already loaded through
// a reference return at once. A broken template that others use is tried again for each of them,
// so its message can appear more than once.
std::vector<std::string> ContentLoader::loadTemplates(Scene& scene) {
    std::vector<std::string> errors;
    for (const std::string& name : templateNames()) {
        try {
            ensureTemplate(name, scene);
        } catch (const ContentError& e) {
            errors.push_back(e.what());
        }
    }
    return errors;
}

// The check pass still gets the live scene, for templates and kept objects, but makes its own
// objects in scratch. When known_ skips it, an error in the real pass comes after some objects
// have already been made.
void ContentLoader::buildSceneSource(const JsonSource& src, Scene& scene) {
    if (!known_) {
        Scene scratch;
        Build check(*this, src, scratch, true, scene);
        check.runScene();
    }
    // Held to the end of the function, so it spans both the making of objects and the setting of
    // fields.
    Scene::Batch batch(scene);
    Build real(*this, src, scene, false, scene);
    real.runScene();
}

void ContentLoader::buildSceneText(const std::string& text, const std::string& file, Scene& scene) {
    JsonSource src = [&] {
        try {
            return JsonSource::parse(text, file);
        } catch (const JsonSourceError& e) {
            throw ContentError(e.what());
        }
    }();
    buildSceneSource(src, scene);
}

void ContentLoader::buildScene(const std::string& name, Scene& scene) {
    JsonSource src = readSource(dir_ + "/scenes/" + name + ".json", known_);
    buildSceneSource(src, scene);
    // Reached only when the build succeeded; validateScenes then skips this scene.
    checked_.insert(name);
}

void ContentLoader::registerScenes(SceneManager& scenes) {
    for (const std::string& name : sceneNames()) {
        // The builder keeps this, so the loader must outlive the scene manager's use of it, and
        // its own copy of the name. The list of scenes is fixed here, but each build reads the
        // file again.
        scenes.add(name, [this, name](Scene& scene) {
            try {
                buildScene(name, scene);
                return true;
            } catch (const ContentError& e) {
                Log::error(e.what());
                return false;
            }
        });
    }
}

std::vector<std::string> ContentLoader::validateScenes(Scene& scene) {
    std::vector<std::string> errors;
    for (const std::string& name : sceneNames()) {
        if (checked_.count(name)) continue;
        try {
            // Reads without the known flag and always runs the check pass, whatever known_ says.
            // Nothing is built into the live scene except templates that the files refer to.
            JsonSource src = readSource(dir_ + "/scenes/" + name + ".json");
            Scene scratch;
            Build check(*this, src, scratch, true, scene);
            check.runScene();
            checked_.insert(name);
        } catch (const ContentError& e) {
            errors.push_back(e.what());
        }
    }
    return errors;
}

std::string ContentLoader::contentDigest() const {
    // Over each file's folder, name, size and bytes.
    Digest digest;
    auto mix = [&digest](std::string_view bytes) { digest.mix(bytes); };
    for (const char* folder : {"scenes", "templates"}) {
        for (const std::string& name : jsonStems(dir_ + "/" + folder)) {
            std::string text, error;
            // An unreadable file gets a marker text, so it still counts and differs from an empty
            // one.
            if (!readWholeFile(dir_ + "/" + folder + "/" + name + ".json", text, error)) text = "\x01unreadable";
            mix(folder);
            mix(name);
            // The size goes in ahead of the bytes, so the digest also covers where one file's text
            // ends and the next entry begins.
            mix(std::to_string(text.size()));
            mix(text);
        }
    }
    return fmt::format("{:016x}", digest.value());
}

}  // namespace kestrel
