#pragma once
// Scenes and templates as JSON files: <assets>/scenes/<Name>.json and
// <assets>/templates/<Name>.json (format in the README's content section).
//
// Every file is checked whole before anything of it goes live: a scene is first
// built as never-live template objects in a scratch scene (every field set, every
// reference resolved), and only when that succeeds is it built for real. So a bad
// file leaves the running scene and the template table as they were, and the one
// error names the file, line and column, the object path and the field.

#include "platform/core/scene.h"
#include "platform/core/scene_manager.h"

#include <map>
#include <set>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrel {

class JsonSource;

class ContentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ContentLoader {
public:
    explicit ContentLoader(std::string assetsDir);
    ~ContentLoader();

    const std::string& assetsDir() const { return dir_; }
    // Scene names found under scenes/, sorted.
    std::vector<std::string> sceneNames() const;
    std::vector<std::string> templateNames() const;

    // Loads every template file into `scene`'s templates (kept across scene loads).
    // Each file goes in whole or not at all; returns one message per bad file.
    std::vector<std::string> loadTemplates(Scene& scene);
    // Registers a builder per scene file; the file is read when the scene is loaded.
    void registerScenes(SceneManager& scenes);
    // Builds the scene of that file into `scene` (inside the caller's Batch, if any).
    // Throws ContentError; on a throw nothing was added to `scene`.
    void buildScene(const std::string& name, Scene& scene);
    // Checks every scene file against the templates loaded; one message per bad file.
    // A scene this loader already built passed the same check as it loaded: not again.
    std::vector<std::string> validateScenes(Scene& scene);
    // A digest of every scene and template file (names and bytes): two runs with the
    // same digest, and the same program, check the same content.
    std::string contentDigest() const;
    // The content is known to pass every check (this program passed it before, and the
    // digest is unchanged): scene and template files are then read by the quicker reader,
    // built without the scratch build first, and their positions are worked out only if a
    // message needs them.
    void setContentKnownGood(bool known) { known_ = known; }

    // The same from text, for tools and tests: `file` names it in messages.
    void buildSceneText(const std::string& text, const std::string& file, Scene& scene);
    void loadTemplateText(const std::string& text, const std::string& file, const std::string& name, Scene& scene);

    // A loaded template by name, loading its file first when needed (null: none).
    SceneObject* findTemplate(const std::string& name, Scene& scene);

private:
    struct Build;
    void ensureTemplate(const std::string& name, Scene& scene);
    // `known`: the file is part of content known good (see setContentKnownGood), so its
    // scratch build is skipped.
    void loadTemplateSource(const JsonSource& src, const std::string& name, Scene& scene, bool known);
    void buildSceneSource(const JsonSource& src, Scene& scene);

    std::string dir_;
    std::map<std::string, Ref<SceneObject>, std::less<>> templates_;  // loaded, by name
    std::vector<std::string> loading_;                           // templates being loaded (cycle check)
    std::set<std::string, std::less<>> checked_;                 // scene files checked and built whole
    bool known_ = false;                                         // see setContentKnownGood
};

}  // namespace kestrel
