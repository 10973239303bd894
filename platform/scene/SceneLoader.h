#pragma once

// Builds a scene from a scene file and the spawn templates it refers to, validating everything:
// unknown components, fields and operations, wrong value types, non-finite numbers, dangling
// references, references to objects without the component a field wants, duplicate names where
// names are save keys, and what the components' declarations demand (ranges, required
// references, list sizes, their own checks) once every reference is resolved. Every error names
// the file, the object path and the field; nothing is activated unless the whole file is valid.
//
// File shape:
//   { "layers": ["Default", ...], "physics": {...}, "navigation": {...},
//     "objects": [ { "name": "Hero", "active": true, "layer": "Player",
//                    "position": [x, y, z], "rotation": [ex, ey, ez], "scale": [x, y, z],
//                    "sharesSaveKeys": false,
//                    "components": [ { "type": "Name", "field": value, ... } ],
//                    "children": [ ... ] } ] }
// References are object paths from the top of their own file ("Hero/Gun"), or
// {"template": "Bullet"} for scenes/templates/Bullet.json, whose top is one object; such a spawn
// template is built once, outside the scene, for Instantiate to copy at run time.
//
// Instances: an object may instead be a copy of a template built into the scene at that place:
//   { "instance": "Barracks", "name": "Barracks3", "position": [...], "active": false,
//     "overrides": { "BuildSite/BuildController.neededResource": 40, "Gate.active": false },
//     "children": [ ... extra children, after the template's own ... ] }
// Beside "instance" go the usual object keys except "components". References inside a template
// are paths from the top of the template's own file (its root by the root's own name), so each
// copy is wired to itself; the scene reaches into an instance by ordinary scene paths
// ("PlayerBase/Barracks3/BuildSite"), with the names the instance and its overrides give.
// Override keys (grammar in detail/OverrideKey.h) are paths inside the template, root excluded:
// "Path/Type.field" or "Path/Type[n].field" replaces one field of a component, "Path.key" or
// "Path/.key" one object key (name, active, layer, position, rotation, scale, sharesSaveKeys).
// Override values are read as the field reads them; a reference in one is a path of the file
// that writes the override. Templates may hold instances; an instance cycle is an error.

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/core/ComponentRegistry.h"
#include "platform/core/JsonFwd.h"
#include "platform/core/Scene.h"

namespace stackfort {

class SceneLoader {
public:
    // A top-level section ("physics", "navigation") handed to the system that owns it.
    using SectionReader = std::function<void(Scene&, const Json& section,
                                             const std::function<void(std::string)>& error)>;

    SceneLoader(const ComponentRegistry& registry, std::filesystem::path templatesDirectory);
    ~SceneLoader();

    void AddSection(std::string name, SectionReader reader);
    // Names no object may carry where its name is a save key: the program's own fixed keys,
    // which such an object would overwrite.
    void ReserveSaveKeyNames(std::vector<std::string> names);

    // Fills an empty scene. On failure the scene must be thrown away; errors() says why.
    bool LoadFile(Scene& scene, const std::filesystem::path& file);
    bool LoadText(Scene& scene, const std::string& text, const std::string& fileName);

    const std::vector<std::string>& errors() const { return errors_; }

    // Sets one declared field of a live component from a value, read and checked as that field
    // in a scene file would be (the inspector's edits); references name objects of the running
    // scene by path. A refused value leaves the field as it was: false, and errors() says why.
    bool SetField(Component& component, const FieldInfo& field, DataView value);

private:
    struct FileContext;
    struct LoadedComponent;
    class Reader;
    // A reference to resolve once every object of the file exists.
    struct PendingRef {
        std::function<void()> resolve;
    };

    bool ParseJson(const std::string& text, const std::string& fileName, Json& out);
    void ReadLayers(Scene& scene, const Json& layers, const std::string& fileName);
    // A template file's description, read and parsed once; null with `problem` when it fails.
    struct TemplateFile;
    const TemplateFile* ReadTemplateFile(const std::string& name, std::string& problem);
    // A template's objects, read in a file context of their own.
    struct TemplateTree {
        GameObject& root;
        FileContext& file;
    };
    TemplateTree ReadTemplateTree(Scene& scene, const TemplateFile& source, const std::string& name,
                                  Transform* parent, bool detached);

    GameObject& ReadObject(Scene& scene, const Json& description, Transform* parent,
                           FileContext& file, const std::string& parentPath, bool detached);
    void ReadObjectKeys(Scene& scene, GameObject& object, const Json& description,
                        FileContext& file, const std::string& path);
    bool ReadObjectKey(Scene& scene, GameObject& object, const std::string& key, const Json& value,
                       FileContext& file, const std::string& place);
    // The template's tree built at this place of the hierarchy, with its file's context; an empty
    // object when the template cannot be built, so the rest of the file still resolves.
    GameObject& BuildInstance(Scene& scene, const Json& description, const std::string& name,
                              Transform* parent, FileContext& file, const std::string& path,
                              bool detached);
    void ApplyOverride(GameObject& root, const FileContext& instanceFile,
                       const std::string& rootName, const std::string& key, const Json& value,
                       FileContext& file, const std::string& path);
    void ReadComponent(GameObject& object, const Json& description, FileContext& file,
                       const std::string& objectPath);
    GameObject* LoadTemplate(Scene& scene, const std::string& name);
    GameObject* ResolvePath(Scene& scene, const Json& ref, FileContext& file, std::string& error);
    void ResolvePending(Scene& scene);
    void ValidateLoaded(Scene& scene);
    void CheckSaveKeyNames(const Scene& scene);
    void Error(const std::string& file, const std::string& where, const std::string& message);

    const ComponentRegistry& registry_;
    std::filesystem::path templatesDirectory_;
    std::map<std::string, SectionReader> sections_;
    std::set<std::string, std::less<>> reservedSaveKeys_;
    std::map<std::string, GameObject*> templates_;
    std::map<std::string, std::unique_ptr<TemplateFile>> templateFiles_;
    std::vector<std::string> buildingTemplates_;       // the templates being built, outermost first
    std::vector<std::unique_ptr<FileContext>> files_;  // kept: pending references point into them
    std::vector<PendingRef> pending_;
    std::vector<std::unique_ptr<LoadedComponent>> loaded_;
    std::vector<std::string> errors_;
};

}  // namespace stackfort
