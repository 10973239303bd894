// Sections: the field Reader (values, references, event bindings) -> loading a file -> objects
// and their keys -> instances and overrides -> components -> references and templates -> the
// saved-key name check.

#include "platform/scene/SceneLoader.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/core/Event.h"
#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "platform/scene/detail/OverrideKey.h"

namespace stackfort {

// One parsed template, kept in templateFiles_ under its name so that its file is read from disk
// once. Every instance is built from the same description, which therefore has to stay unchanged.
// A failed read is kept too: problem is then handed to each later use without going to the disk
// again.
struct SceneLoader::TemplateFile {
    std::string path;
    Json description;
    std::string problem;  // why it cannot be used; empty when it can
};

// What is known about one reading of a file. A template built three times gets three of these, so
// that a reference inside it finds the objects of its own copy. Deferred references and
// LoadedComponent keep plain pointers to it; files_ holds it by unique_ptr, so its address stays
// the same as the list grows.
struct SceneLoader::FileContext {
    std::string name;
    // Object paths from the top of this file. For a template built as an instance, its root
    // goes by the root's own name here, whatever the instance is called.
    std::map<std::string, GameObject*> objectsByPath;
    // Objects marked with "sharesSaveKeys": true, in this file's own objects or in an override
    // written there. CheckSaveKeyNames looks through the sets of all files, so it does not matter
    // which file made the mark.
    std::set<const GameObject*> sharingSaveKeys;
};

namespace {

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// An empty parent means the top of a file: "" and "Crate" give "Crate", then "Crate" and "Lid"
// give "Crate/Lid". These strings are the keys of objectsByPath, so a lookup has to build its path
// the same way.
std::string JoinPath(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "/" + name;
}

int LineOf(const std::string& text, size_t byte) {
    int line = 1;
    for (size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') ++line;
    }
    return line;
}

// Levels of JSON: an object nested in a parent's "children" takes two.
constexpr int kMaxNesting = 128;

// The object keys ReadObjectKey reads, in the order a description's are applied.
const std::vector<std::string> kPlacementKeys = {"position", "rotation",       "scale",
                                                 "active",   "sharesSaveKeys", "layer"};

// Numbers a float holds: finite, and finite still once narrowed (1e39 is not).
bool IsFloatNumber(const Json& value) {
    if (!value.is_number()) return false;
    const double number = value.get<double>();
    // Compared as a double, before any narrowing, because converting a double outside the range of
    // float has no defined result.
    return std::isfinite(number) && std::abs(number) <= static_cast<double>(FLT_MAX);
}

// The caller has to check is_number_integer first, as get would quietly cut 2.7 to 2.
bool IsIntNumber(const Json& value) {
    // Unsigned values are tested in their own type. Read as int64_t, 18446744073709551615 would
    // turn into -1 and pass the range check below.
    if (value.is_number_unsigned()) return value.get<uint64_t>() <= INT_MAX;
    const int64_t number = value.get<int64_t>();
    return number >= INT_MIN && number <= INT_MAX;
}

// The size has to match exactly, so after a true result the caller may index value[0] up to
// value[size - 1].
bool IsFloatVector(const Json& value, size_t size) {
    return value.is_array() && value.size() == size &&
           std::all_of(value.begin(), value.end(), [](const Json& n) { return IsFloatNumber(n); });
}

// The keys ReadObject accepts for a plain object; kInstanceKeys does the same for an instance. A
// new key for ReadObjectKey belongs in kPlacementKeys and in both sets: without the first it is
// not applied from a description, and without the others it is applied and still reported as
// unknown.
const std::set<std::string> kObjectKeys = {"name",       "active",   "layer",
                                           "position",   "rotation", "scale",
                                           "components", "children", "sharesSaveKeys"};
const std::set<std::string> kInstanceKeys = {"instance", "overrides",     "name",     "active",
                                             "layer",    "position",      "rotation", "scale",
                                             "children", "sharesSaveKeys"};

// A template built for a {"template": name} reference is made of detached objects, everything else
// of ordinary ones. ReadObject passes the flag down unchanged, so one tree is never a mix of both.
GameObject& NewObject(Scene& scene, const std::string& name, Transform* parent, bool detached) {
    return detached ? scene.CreateDetachedObject(name, parent) : scene.CreateObject(name, parent);
}

// Registers the paths of an object's descendants, with the names they have now.
void RegisterDescendants(std::map<std::string, GameObject*>& paths, const std::string& path,
                         const GameObject& object) {
    for (const Transform* child : object.transform().children()) {
        const std::string childPath = JoinPath(path, child->gameObject().name());
        // Of siblings with the same name the first keeps the path, and the later ones cannot be
        // found under it.
        paths.try_emplace(childPath, &child->gameObject());
        RegisterDescendants(paths, childPath, child->gameObject());
    }
}

}  // namespace

// A component read from a file, to validate once every reference of the file is resolved. One
// whose reading failed is not validated: its rules would only repeat the fault.
struct SceneLoader::LoadedComponent {
    Component* component = nullptr;
    FileContext* file = nullptr;
    std::string where;
    // Set by Site::Fail, either while the fields are read or later, when a reference fails to
    // resolve, so ValidateLoaded may look at it only after ResolvePending.
    bool faulty = false;
};

// Reads the fields of one component, reporting errors with their place.
class SceneLoader::Reader : public FieldReader {
public:
    // loaded is null for readers that serve an override, an edit or a validation; their errors
    // still land in errors_ but mark no component as faulty.
    Reader(SceneLoader& loader, Scene& scene, FileContext& file, std::string where,
           LoadedComponent* loaded = nullptr)
        : loader_(loader), scene_(scene), file_(file), where_(std::move(where)), loaded_(loaded) {}

    void Error(std::string_view message) override { At().Fail(Place(), std::string(message)); }
    void PushPath(std::string_view element) override { path_.emplace_back(element); }
    void PopPath() override { path_.pop_back(); }

    // A reference may name an object further down the file that is not built yet, so the lookup
    // waits for ResolvePending. The reference and the place are copied now, since path_ moves on
    // as reading continues.
    void ResolveObject(DataView ref, std::function<void(GameObject*)> assign) override {
        Defer([at = At(), ref = ref.json(), assign = std::move(assign), place = Place()] {
            std::string error;
            GameObject* found = at.loader->ResolvePath(*at.scene, ref, *at.file, error);
            if (!found) return at.Fail(place, error);
            assign(found);
        });
    }

    // Works like ResolveObject with one step more: find picks the component from the object found,
    // and typeName serves only for the message.
    void ResolveComponent(DataView ref, std::string_view typeName,
                          std::function<Component*(GameObject&)> find,
                          std::function<void(Component*)> assign) override {
        Defer([at = At(), ref = ref.json(), type = std::string(typeName), find = std::move(find),
               assign = std::move(assign), place = Place()] {
            std::string error;
            GameObject* object = at.loader->ResolvePath(*at.scene, ref, *at.file, error);
            if (!object) return at.Fail(place, error);
            Component* component = find(*object);
            if (!component)
                return at.Fail(place, Quoted(object->name()) + " has no component " + type);
            assign(component);
        });
    }

    void ReadEvent(DataView bindingsView, ValueKind dynamicArg,
                   std::vector<EventBinding>& out) override {
        const Json& bindings = bindingsView.json();
        if (!bindings.is_array()) return Error("expected a list of bindings");
        // The list gets its full size before the first binding is read. Each deferred binding
        // writes through a reference to its element, so the vector must not grow or move until the
        // references are resolved.
        out.assign(bindings.size(), EventBinding{});
        for (size_t i = 0; i < bindings.size(); ++i) {
            PushPath("[" + std::to_string(i) + "]");
            ReadBinding(bindings[i], dynamicArg, out[i]);
            PopPath();
        }
    }

    int LayerIndex(std::string_view name) const override { return scene_.LayerIndex(name); }
    const TypeInfo* ComponentKind(std::string_view name) const override {
        return loader_.registry_.FindKind(name);
    }

private:
    // What a deferred resolution needs; the reader itself is gone by then.
    struct Site {
        SceneLoader* loader;
        Scene* scene;
        FileContext* file;
        LoadedComponent* loaded;

        void Fail(const std::string& place, const std::string& message) const {
            if (loaded) loaded->faulty = true;
            loader->Error(file->name, place, message);
        }
    };
    Site At() { return Site{&loader_, &scene_, &file_, loaded_}; }

    // The queue is run front to back, so an override's reference, queued after that of the
    // template it changes, is assigned last and wins.
    void Defer(std::function<void()> resolve) {
        loader_.pending_.push_back(PendingRef{std::move(resolve)});
    }

    // Indices follow without a dot: with where_ "Door: UiButton" and path_ holding "a", "[1]" and
    // "b", the place reads "Door: UiButton.a[1].b".
    std::string Place() const {
        std::string place = where_;
        for (size_t i = 0; i < path_.size(); ++i) {
            if (!path_[i].starts_with("[")) place += ".";
            place += path_[i];
        }
        return place;
    }

    // Checks the shape of a binding at once and leaves everything that needs the target object for
    // later. What an operation takes depends on the target's type, so the argument is checked in
    // the deferred part as well.
    void ReadBinding(const Json& binding, ValueKind dynamicArg, EventBinding& out) {
        if (!binding.is_object() || !binding.contains("target") || !binding.contains("operation") ||
            !binding["operation"].is_string()) {
            return Error("a binding needs \"target\" and \"operation\"");
        }
        for (const auto& [key, value] : binding.items()) {
            if (key != "target" && key != "component" && key != "operation" && key != "arg") {
                // Reported without a return: the rest of the binding is still read, so its other
                // faults show in the same load.
                Error("unknown binding key " + Quoted(key));
            }
        }
        std::string componentName;
        if (binding.contains("component")) {
            if (!binding["component"].is_string()) return Error("\"component\" must be a text");
            componentName = binding["component"].get<std::string>();
            // A kind the registry does not know is caught here, which is why the deferred part can
            // use the result of FindKind without a test.
            if (!loader_.registry_.FindKind(componentName)) {
                return Error("unknown component type " + Quoted(componentName));
            }
        }
        Defer([at = At(), binding, componentName, dynamicArg, &out, place = Place()] {
            auto fail = [&](const std::string& message) { at.Fail(place, message); };
            std::string error;
            GameObject* object =
                at.loader->ResolvePath(*at.scene, binding["target"], *at.file, error);
            if (!object) return fail(error);
            // Without "component" the binding calls an operation of the object itself.
            Object* target = object;
            const TypeInfo* type = &TypeInfo::Of<GameObject>();
            if (!componentName.empty()) {
                // A component derived from the kind named answers for it, with that kind's
                // operations.
                type = at.loader->registry_.FindKind(componentName);
                target = nullptr;
                for (const auto& component : object->components()) {
                    // The first component that fits is taken, in the object's own order; a binding
                    // has no way to name a second one of the same kind.
                    if (!component->type().IsA(*type)) continue;
                    target = component.get();
                    break;
                }
                if (!target)
                    return fail(Quoted(object->name()) + " has no component " + componentName);
            }
            const std::string operationName = binding["operation"].get<std::string>();
            const OperationInfo* operation = type->FindOperation(operationName);
            if (!operation)
                return fail("unknown operation " + Quoted(operationName) + " of " + type->Name());
            out.target = target;
            out.operation = operation;
            // A given argument is fixed and has to suit the operation. Without one, the operation
            // must take nothing or exactly what the event passes: for an event with a Float, an
            // operation taking Float or nothing is accepted and one taking Int is refused, as no
            // conversion is tried.
            if (binding.contains("arg")) {
                if (operation->argument == ValueKind::None) {
                    return fail(Quoted(operationName) + " takes no argument");
                }
                if (!ReadArgument(at, binding["arg"], operation->argument, out.argument, error)) {
                    return fail(Quoted(operationName) + " takes " +
                                ValueKindName(operation->argument) + ": " + error);
                }
                out.fixedArgument = true;
            } else if (operation->argument != ValueKind::None &&
                       operation->argument != dynamicArg) {
                return fail(Quoted(operationName) + " needs an argument (" +
                            ValueKindName(operation->argument) + ")");
            }
        });
    }

    // Fills out only on success and sets error otherwise. A value of the wrong form breaks out of
    // the switch to the shared message at the end.
    static bool ReadArgument(const Site& at, const Json& value, ValueKind kind, Value& out,
                             std::string& error) {
        switch (kind) {
            case ValueKind::Int:
                // A JSON 3.0 counts as a float and is refused here, while the Float case below
                // takes 3 as well as 3.0.
                if (!value.is_number_integer() || !IsIntNumber(value)) break;
                out = value.get<int>();
                return true;
            case ValueKind::Float:
                if (!IsFloatNumber(value)) break;
                out = value.get<float>();
                return true;
            case ValueKind::Bool:
                if (!value.is_boolean()) break;
                out = value.get<bool>();
                return true;
            case ValueKind::String:
                if (!value.is_string()) break;
                out = value.get<std::string>();
                return true;
            case ValueKind::Vec2:
                if (!IsFloatVector(value, 2)) break;
                out = glm::vec2(value[0].get<float>(), value[1].get<float>());
                return true;
            case ValueKind::Vec3:
                if (!IsFloatVector(value, 3)) break;
                out =
                    glm::vec3(value[0].get<float>(), value[1].get<float>(), value[2].get<float>());
                return true;
            case ValueKind::Object: {
                GameObject* object = at.loader->ResolvePath(*at.scene, value, *at.file, error);
                // ResolvePath has already written the reason to error, and the shared message must
                // not replace it.
                if (!object) return false;
                out = Ref<GameObject>(object);
                return true;
            }
            case ValueKind::None:
                break;
        }
        error = "got " + value.dump();
        return false;
    }

    SceneLoader& loader_;
    Scene& scene_;
    FileContext& file_;
    std::string where_;
    LoadedComponent* loaded_;
    std::vector<std::string> path_;
};

SceneLoader::SceneLoader(const ComponentRegistry& registry,
                         std::filesystem::path templatesDirectory)
    : registry_(registry), templatesDirectory_(std::move(templatesDirectory)) {}

SceneLoader::~SceneLoader() = default;

// Adding a name twice keeps the later reader. "layers" and "objects" are read by LoadText itself.
// Sections have to be added before loading, or a file that uses one is refused for an unknown
// section.
void SceneLoader::AddSection(std::string name, SectionReader reader) {
    sections_[std::move(name)] = std::move(reader);
}

// Adds to the names reserved so far. CheckSaveKeyNames refuses objects that would save under one
// of them, so the call has to come before the load.
void SceneLoader::ReserveSaveKeyNames(std::vector<std::string> names) {
    reservedSaveKeys_.insert(std::make_move_iterator(names.begin()),
                             std::make_move_iterator(names.end()));
}

void SceneLoader::Error(const std::string& file, const std::string& where,
                        const std::string& message) {
    // The parts give "a.json: Crate.scale: message", or "a.json: message" when where is empty. The
    // whole text is what the duplicate check below compares.
    std::string error = file + ": " + (where.empty() ? "" : where + ": ") + message;
    // A fault inside a template shows once, not once per instance.
    if (std::find(errors_.begin(), errors_.end(), error) != errors_.end()) return;
    errors_.push_back(std::move(error));
}

bool SceneLoader::ParseJson(const std::string& text, const std::string& fileName, Json& out) {
    // Deeper data would only come from a broken or hostile file, and reading it would recurse
    // once per level.
    int deepest = 0;
    // The callback only watches: returning true keeps every value, and the depth is judged after
    // the parse, so the message can give the real figure.
    const Json::parser_callback_t depth = [&](int level, Json::parse_event_t, Json&) {
        deepest = std::max(deepest, level);
        return true;
    };
    try {
        // parse_error derives from Json::exception, so its handler has to come first. When parse
        // throws, out keeps its old value.
        out = Json::parse(text, depth);
    } catch (const Json::parse_error& error) {
        errors_.push_back(fileName + ":" + std::to_string(LineOf(text, error.byte)) +
                          ": not valid JSON: " + error.what());
        return false;
    } catch (const Json::exception& error) {
        // A number too large for any floating-point type; the parser gives no place for it.
        errors_.push_back(fileName + ": not valid JSON: " + error.what());
        return false;
    }
    // A depth of 128 still passes and 129 does not. The deep tree is dropped at once, so a caller
    // that goes on has nothing to recurse into.
    if (deepest > kMaxNesting) {
        out = Json();
        errors_.push_back(fileName + ": nested " + std::to_string(deepest) +
                          " levels deep; a scene file may nest at most " +
                          std::to_string(kMaxNesting));
        return false;
    }
    return true;
}

bool SceneLoader::LoadFile(Scene& scene, const std::filesystem::path& file) {
    std::ifstream input(file, std::ios::binary);
    if (!input) {
        errors_.push_back(file.string() + ": cannot be read");
        return false;
    }
    std::stringstream text;
    // An empty file gives an empty text, which ParseJson then reports as invalid JSON.
    text << input.rdbuf();
    return LoadText(scene, text.str(), file.string());
}

// Works in passes: layers, sections, objects, references, validation, saved names. Faults are
// collected and reading goes on where it can, so one load shows as many as possible. The result is
// true only if errors_ is empty at the end; it is not cleared here, so earlier errors of the same
// loader count too. On false the scene may be partly built and the caller has to discard it, as
// SceneHost::Read does.
bool SceneLoader::LoadText(Scene& scene, const std::string& text, const std::string& fileName) {
    Json root;
    if (!ParseJson(text, fileName, root)) return false;
    if (!root.is_object()) {
        Error(fileName, "", "the top of a scene file must be an object");
        return false;
    }
    for (const auto& [key, value] : root.items()) {
        if (key != "layers" && key != "objects" && !sections_.contains(key)) {
            Error(fileName, "", "unknown section " + Quoted(key));
        }
    }
    // Layers come first: objects may name a layer, and LayerIndex can only answer for names the
    // scene already has.
    if (root.contains("layers")) ReadLayers(scene, root["layers"], fileName);
    // The readers run in the order of sections_, whatever the order in the file.
    for (const auto& [name, reader] : sections_) {
        if (!root.contains(name)) continue;
        reader(scene, root[name], [&, name = name](std::string message) {
            Error(fileName, name, std::move(message));
        });
    }

    files_.push_back(std::make_unique<FileContext>());
    FileContext& context = *files_.back();
    context.name = fileName;
    // A missing "objects" counts as an empty list, so a file may hold nothing but settings.
    const Json objects = root.value("objects", Json::array());
    if (!objects.is_array()) {
        Error(fileName, "objects", "expected a list of objects");
    } else {
        for (const auto& object : objects)
            ReadObject(scene, object, nullptr, context, "", false);
    }
    // The order of these passes matters. References can point anywhere in the file, so the objects
    // must all exist first; validation needs the references set and the faulty marks made; and
    // templates loaded while resolving add components that have to be validated too.
    ResolvePending(scene);
    ValidateLoaded(scene);
    CheckSaveKeyNames(scene);
    return errors_.empty();
}

// Nothing is set unless the whole list is good: at the first fault the function returns and the
// scene keeps the layers it had.
void SceneLoader::ReadLayers(Scene& scene, const Json& layers, const std::string& fileName) {
    if (!layers.is_array() || layers.empty() ||
        layers.size() > static_cast<size_t>(Scene::kMaxLayers)) {
        return Error(fileName, "layers", "expected a list of 1 to 32 layer names");
    }
    std::vector<std::string> names;
    for (const auto& layer : layers) {
        if (!layer.is_string()) return Error(fileName, "layers", "layer names must be texts");
        const std::string name = layer.get<std::string>();
        if (std::find(names.begin(), names.end(), name) != names.end()) {
            return Error(fileName, "layers", "duplicate layer " + Quoted(name));
        }
        names.push_back(name);
    }
    scene.SetLayers(std::move(names));
}

// Builds one object with everything below it, depth first. A fault does not stop it: an object
// without a usable name goes on as "?", so that its keys and children are checked as well. There
// is an object to return in every case, which ReadTemplateTree relies on for a template's root.
GameObject& SceneLoader::ReadObject(Scene& scene, const Json& description, Transform* parent,
                                    FileContext& file, const std::string& parentPath,
                                    bool detached) {
    std::string name = "?";
    if (!description.is_object() || !description.contains("name") ||
        !description["name"].is_string() || description["name"].get<std::string>().empty()) {
        Error(file.name, parentPath, "an object needs a non-empty \"name\"");
    } else {
        name = description["name"].get<std::string>();
    }
    const std::string path = JoinPath(parentPath, name);
    const bool instance = description.is_object() && description.contains("instance");
    GameObject& object = instance
                             ? BuildInstance(scene, description, name, parent, file, path, detached)
                             : NewObject(scene, name, parent, detached);
    // The first object with a path keeps it; a later sibling of the same name is built but cannot
    // be referred to by that path.
    file.objectsByPath.try_emplace(path, &object);
    if (!description.is_object()) return object;
    // Runs after BuildInstance has applied the overrides, so a child renamed by one is registered
    // under its new name. The enclosing file can then refer to the parts of the instance by path.
    if (instance) RegisterDescendants(file.objectsByPath, path, object);

    const std::set<std::string>& keys = instance ? kInstanceKeys : kObjectKeys;
    for (const auto& [key, value] : description.items()) {
        if (keys.contains(key)) continue;
        Error(file.name, path,
              key == "components" ? "an instance takes its components from its template; "
                                    "change them with \"overrides\""
                                  : "unknown object key " + Quoted(key));
    }
    // Comes after the instance is built, so a position given here replaces the one the template's
    // root has.
    ReadObjectKeys(scene, object, description, file, path);
    if (description.contains("components")) {
        const Json& components = description["components"];
        if (!components.is_array()) {
            Error(file.name, path + ".components", "expected a list of components");
        } else if (!instance) {
            for (const auto& component : components)
                ReadComponent(object, component, file, path);
        }
    }
    if (description.contains("children")) {
        const Json& children = description["children"];
        if (!children.is_array()) {
            Error(file.name, path + ".children", "expected a list of objects");
        } else {
            for (const auto& child : children) {
                // For an instance these come on top of the children the template already gave it.
                ReadObject(scene, child, &object.transform(), file, path, detached);
            }
        }
    }
    return object;
}

void SceneLoader::ReadObjectKeys(Scene& scene, GameObject& object, const Json& description,
                                 FileContext& file, const std::string& path) {
    for (const std::string& key : kPlacementKeys) {
        if (description.contains(key)) {
            // The result can be ignored, because ReadObjectKey knows every key in kPlacementKeys.
            ReadObjectKey(scene, object, key, description[key], file, path + "." + key);
        }
    }
}

// Applies one key of a description or an override. False means only that the key is unknown, which
// is left to the caller to report. A known key with a bad value gives true: its error is reported
// here and the object stays as it was.
bool SceneLoader::ReadObjectKey(Scene& scene, GameObject& object, const std::string& key,
                                const Json& value, FileContext& file, const std::string& place) {
    auto readVector = [&](auto apply) {
        if (!IsFloatVector(value, 3)) {
            return Error(file.name, place, "expected [x, y, z] of finite numbers");
        }
        apply(glm::vec3(value[0].get<float>(), value[1].get<float>(), value[2].get<float>()));
    };
    if (key == "position") {
        readVector([&](glm::vec3 v) { object.transform().SetLocalPosition(v); });
    } else if (key == "rotation") {
        readVector([&](glm::vec3 v) { object.transform().SetLocalRotation(math::Euler(v)); });
    } else if (key == "scale") {
        readVector([&](glm::vec3 v) { object.transform().SetLocalScale(v); });
    } else if (key == "active") {
        if (value.is_boolean()) {
            object.SetActive(value.get<bool>());
        } else {
            Error(file.name, place, "expected true or false");
        }
    } else if (key == "sharesSaveKeys") {
        if (!value.is_boolean()) {
            Error(file.name, place, "expected true or false");
        } else if (value.get<bool>()) {
            file.sharingSaveKeys.insert(&object);
        }
    } else if (key == "layer") {
        // A layer goes by name or by number. -1 stands until one of them fits, so a value of
        // another type, such as 2.0 or true, ends as an unknown layer. A number needs no name: 5
        // passes even if the file lists only three layers.
        int index = -1;
        if (value.is_string()) index = scene.LayerIndex(value.get<std::string>());
        if (value.is_number_integer() && IsIntNumber(value)) index = value.get<int>();
        if (index < 0 || index >= Scene::kMaxLayers) {
            Error(file.name, place, "unknown layer " + value.dump());
        } else {
            object.SetLayer(index);
        }
    } else {
        return false;
    }
    return true;
}

// Builds the template's tree under parent, gives its root the instance's name and then applies the
// overrides. When the template cannot be used it returns an empty object instead, so that the rest
// of the description still has something to apply to; the recorded error makes the load fail
// anyway.
GameObject& SceneLoader::BuildInstance(Scene& scene, const Json& description,
                                       const std::string& name, Transform* parent,
                                       FileContext& file, const std::string& path, bool detached) {
    auto placeholder = [&]() -> GameObject& { return NewObject(scene, name, parent, detached); };
    // The key must exist, as reading a missing one from a const Json is undefined; ReadObject has
    // checked it before calling.
    const Json& templateName = description["instance"];
    if (!templateName.is_string()) {
        Error(file.name, path + ".instance", "expected a template name");
        return placeholder();
    }
    const std::string wanted = templateName.get<std::string>();
    // buildingTemplates_ is the stack of templates now being built. If a holds b and b holds a
    // again, the stack is a, b at this point and the message reads "a -> b -> a". Without the
    // check the two would build each other without end.
    if (std::find(buildingTemplates_.begin(), buildingTemplates_.end(), wanted) !=
        buildingTemplates_.end()) {
        std::string cycle;
        for (const auto& outer : buildingTemplates_)
            cycle += outer + " -> ";
        Error(file.name, path + ".instance", "instance cycle: " + cycle + wanted);
        return placeholder();
    }
    std::string problem;
    const TemplateFile* source = ReadTemplateFile(wanted, problem);
    if (!source) {
        Error(file.name, path + ".instance", problem);
        return placeholder();
    }

    const TemplateTree tree = ReadTemplateTree(scene, *source, wanted, parent, detached);
    GameObject& root = tree.root;
    // Copied before the rename: the template's paths start with the root's own name, and
    // ApplyOverride needs it to look them up.
    const std::string rootName = root.name();
    root.SetName(name);

    if (!description.contains("overrides")) return root;
    const Json& overrides = description["overrides"];
    if (!overrides.is_object()) {
        Error(file.name, path + ".overrides", "expected an object of \"path/Type.field\": value");
        return root;
    }
    for (const auto& [key, value] : overrides.items()) {
        ApplyOverride(root, tree.file, rootName, key, value, file, path);
    }
    return root;
}

// Changes one thing in a freshly built instance. The key's target is tried as a component type
// first and as an object name second, so where a type and a child share a name the type wins.
// instanceFile serves to find the template's objects, while file is the one the override is
// written in and the one its errors name.
void SceneLoader::ApplyOverride(GameObject& root, const FileContext& instanceFile,
                                const std::string& rootName, const std::string& key,
                                const Json& value, FileContext& file, const std::string& path) {
    const std::string place = path + ": override " + Quoted(key);
    auto fail = [&](const std::string& message) { Error(file.name, place, message); };
    std::string problem;
    const std::optional<OverrideKey> parsed = ParseOverrideKey(key, problem);
    if (!parsed) return fail(problem);
    auto objectAt = [&](const std::string& inner) -> GameObject* {
        if (inner.empty()) return &root;
        auto found = instanceFile.objectsByPath.find(JoinPath(rootName, inner));
        // With the template's root "Crate", the inner path "Lid" is looked up as "Crate/Lid". The
        // map keeps the names from when the template was read, so an override still finds a child
        // that another override has renamed.
        return found == instanceFile.objectsByPath.end() ? nullptr : found->second;
    };
    GameObject* object = objectAt(parsed->objectPath);
    if (!object) return fail("no object " + Quoted(parsed->objectPath) + " in the template");

    const TypeInfo* type = parsed->target.empty() ? nullptr : registry_.Find(parsed->target);
    if (type && type->IsComponent()) {
        int skip = parsed->index.value_or(0);
        Component* component = nullptr;
        for (const auto& candidate : object->components()) {
            // The type has to match exactly here, unlike in ReadBinding, where a derived component
            // will do. skip counts down on components of this type only: with index 2 it goes 2,
            // 1, 0 and the third one is taken. No index means the first.
            if (&candidate->type() == type && skip-- == 0) {
                component = candidate.get();
                break;
            }
        }
        if (!component) {
            return fail(Quoted(JoinPath(rootName, parsed->objectPath)) + " has no " +
                        (parsed->index ? "component " + parsed->target + "[" +
                                             std::to_string(*parsed->index) + "]"
                                       : "component " + parsed->target));
        }
        const FieldInfo* field = type->FindField(parsed->member);
        if (!field) return fail("unknown field " + Quoted(parsed->member) + " of " + type->Name());
        // References in the value are looked up in the file that holds the instance, not in the
        // template. The place already names the field, so no path element is pushed.
        Reader reader(*this, root.scene(), file, place);
        field->read(component, DataView(value), reader);
        return;
    }
    // An index goes only with a component type, so such a key is not tried as an object name.
    if (parsed->index) return fail("unknown component type " + Quoted(parsed->target));
    if (!parsed->target.empty()) {
        object = objectAt(JoinPath(parsed->objectPath, parsed->target));
        if (!object) {
            return fail("no object " + Quoted(JoinPath(parsed->objectPath, parsed->target)) +
                        " in the template, and no component type " + Quoted(parsed->target));
        }
    }
    if (parsed->member == "name") {
        if (object == &root) return fail("an instance's name is its own \"name\"");
        if (!value.is_string() || value.get<std::string>().empty()) {
            return fail("expected a non-empty name");
        }
        object->SetName(value.get<std::string>());
        return;
    }
    if (!ReadObjectKey(root.scene(), *object, parsed->member, value, file, place)) {
        fail("unknown object key " + Quoted(parsed->member));
    }
}

// A component without a known type is reported and left out; the object and its other components
// are still read.
void SceneLoader::ReadComponent(GameObject& object, const Json& description, FileContext& file,
                                const std::string& objectPath) {
    if (!description.is_object() || !description.contains("type") ||
        !description["type"].is_string()) {
        return Error(file.name, objectPath, "a component needs a \"type\"");
    }
    const std::string typeName = description["type"].get<std::string>();
    const TypeInfo* type = registry_.Find(typeName);
    if (!type || !type->IsComponent()) {
        return Error(file.name, objectPath, "unknown component type " + Quoted(typeName));
    }
    Component& component = object.AddComponent(*type);
    // Each entry is allocated on its own, because deferred references keep a pointer to it while
    // loaded_ goes on growing.
    loaded_.push_back(std::make_unique<LoadedComponent>(
        LoadedComponent{&component, &file, objectPath + ": " + typeName}));
    Reader reader(*this, object.scene(), file, loaded_.back()->where, loaded_.back().get());
    type->ReadFields(&component, DataView(description), reader);
}

// Turns a reference into an object: a text is a full path from the top of the file it stands in,
// and {"template": name} means the one object LoadTemplate keeps for that name. On null, error
// says why. It must not run before the file's objects are read, or paths further down would be
// missing.
GameObject* SceneLoader::ResolvePath(Scene& scene, const Json& ref, FileContext& file,
                                     std::string& error) {
    if (ref.is_string()) {
        auto found = file.objectsByPath.find(ref.get<std::string>());
        if (found != file.objectsByPath.end()) return found->second;
        error = "no object " + Quoted(ref.get<std::string>()) + " in this file";
        return nullptr;
    }
    if (ref.is_object() && ref.size() == 1 && ref.contains("template") &&
        ref["template"].is_string()) {
        GameObject* found = LoadTemplate(scene, ref["template"].get<std::string>());
        if (!found)
            error = "template " + Quoted(ref["template"].get<std::string>()) + " did not load";
        return found;
    }
    error = "expected an object path or {\"template\": name}, got " + ref.dump();
    return nullptr;
}

// Gives the parsed file, or null with the reason in problem. The pointer stays good while more
// templates are added, since the map holds each file by unique_ptr; ReadTemplateTree depends on
// that, as building one template may read others.
const SceneLoader::TemplateFile* SceneLoader::ReadTemplateFile(const std::string& name,
                                                               std::string& problem) {
    const std::filesystem::path path = templatesDirectory_ / (name + ".json");
    // Tested before the cache and the disk are touched: the empty name, "." and "..", and names
    // with a separator are refused.
    const bool plainName = !name.empty() && name.find_first_of("/\\") == std::string::npos &&
                           name != "." && name != "..";
    if (!plainName) {
        problem = "template name " + Quoted(name) + " must be a plain file name";
        return nullptr;
    }
    auto [cached, added] = templateFiles_.try_emplace(name, std::make_unique<TemplateFile>());
    TemplateFile& file = *cached->second;
    if (added) {
        file.path = path.string();
        std::ifstream input(path, std::ios::binary);
        std::stringstream text;
        if (input) text << input.rdbuf();
        if (!input) {
            file.problem = file.path + ": template cannot be read";
        } else if (!ParseJson(text.str(), file.path, file.description)) {
            // ParseJson has already recorded the exact fault in errors_; this shorter text is what
            // each use of the template reports.
            file.problem = file.path + ": template is not valid JSON";
        }
    }
    problem = file.problem;
    return problem.empty() ? &file : nullptr;
}

// Gives the one object that stands for a template in references. References to the same name share
// it, whereas BuildInstance builds a new tree each time. A name that failed is stored as null, so
// later references to it return at once and its problem is not recorded here again.
GameObject* SceneLoader::LoadTemplate(Scene& scene, const std::string& name) {
    if (auto found = templates_.find(name); found != templates_.end()) return found->second;
    std::string problem;
    const TemplateFile* source = ReadTemplateFile(name, problem);
    if (!source) {
        errors_.push_back(problem);
        templates_[name] = nullptr;
        return nullptr;
    }
    // References are resolved only after a file is read, so a template that refers to itself
    // finds itself here by then.
    GameObject& built = ReadTemplateTree(scene, *source, name, nullptr, true).root;
    templates_[name] = &built;
    return &built;
}

// Reads a template as a file of its own, so paths inside it start at its root and not at the
// instance's place in the outer file. The context returned lives in files_ and stays valid after
// the call, which the overrides and the deferred references need.
SceneLoader::TemplateTree SceneLoader::ReadTemplateTree(Scene& scene, const TemplateFile& source,
                                                        const std::string& name, Transform* parent,
                                                        bool detached) {
    files_.push_back(std::make_unique<FileContext>());
    FileContext& context = *files_.back();
    context.name = source.path;
    // The name is on the stack just while the template's objects are read, which is the span
    // BuildInstance's cycle check covers. References are resolved later, so a template may refer
    // to itself but not contain itself.
    buildingTemplates_.push_back(name);
    GameObject& root = ReadObject(scene, source.description, parent, context, "", detached);
    buildingTemplates_.pop_back();
    return {root, context};
}

void SceneLoader::ResolvePending(Scene&) {
    // Resolving may load templates, which add references of their own.
    for (size_t i = 0; i < pending_.size(); ++i) {
        // Moved out of the list first: the call may add to pending_, and a growing vector would
        // move the function while it runs. The loop goes by index and reads the size anew each
        // round for the same reason.
        auto resolve = std::move(pending_[i].resolve);
        resolve();
    }
    pending_.clear();
}

// Checks the components of the scene file and of the templates built for it against their types'
// own rules. The list is emptied afterwards, so a later load does not check them again.
void SceneLoader::ValidateLoaded(Scene& scene) {
    for (const auto& loaded : loaded_) {
        if (loaded->faulty) continue;
        Reader reader(*this, scene, *loaded->file, loaded->where);
        loaded->component->type().Validate(loaded->component, reader);
    }
    loaded_.clear();
}

// Changes one field of a live component. The new value is read and resolved like one from a file,
// then the whole component is validated; on any error the old value is read back in. After false,
// errors_ tells why the new value was refused.
bool SceneLoader::SetField(Component& component, const FieldInfo& field, DataView value) {
    errors_.clear();
    Scene& scene = component.scene();
    FileContext& file = *files_.emplace_back(std::make_unique<FileContext>());
    file.name = "edit";
    // References in an edit are looked up among the objects the scene lists now, under the names
    // LogSource gives them, in a context made for this call.
    for (const auto& object : scene.objects())
        file.objectsByPath.try_emplace(LogSource(*object), object.get());
    const std::string where = LogSource(component.gameObject()) + ": " + component.type().Name();
    const auto apply = [&](DataView from) {
        Reader reader(*this, scene, file, where);
        reader.PushPath(field.name);
        field.read(&component, from, reader);
        reader.PopPath();
        // Resolved at once, so that errors_ also holds failed references before it is tested
        // below.
        ResolvePending(scene);
    };
    // The old value is kept as written data and must be taken before apply changes the field;
    // going back then uses the same reader as going forward.
    const DataDocument before =
        DataDocument::Write([&](DataWriter& out) { field.write(&component, out); });
    apply(value);
    if (errors_.empty()) {
        Reader reader(*this, scene, file, where);
        component.type().Validate(&component, reader);
    }
    if (errors_.empty()) return true;
    // The refusal is set aside, because reading the old value back may add errors of its own. The
    // caller gets only those of the new value.
    const std::vector<std::string> refused = std::move(errors_);
    apply(before.view());
    errors_ = refused;
    return false;
}

// Finds objects that would save under a name already taken. What has to be unique is the pair of
// component type and object name, so two types on equally named objects do not clash. It runs on
// the built scene, where instances and overrides have given the objects their final names.
void SceneLoader::CheckSaveKeyNames(const Scene& scene) {
    std::map<std::pair<std::string, std::string>, const GameObject*> owners;
    for (const auto& object : scene.objects()) {
        for (const auto& component : object->components()) {
            if (!component->type().NameIsSaveKey()) continue;
            // Sharing does not help here: a reserved name is refused even for an object marked
            // with "sharesSaveKeys".
            if (reservedSaveKeys_.contains(object->name())) {
                errors_.push_back(files_.front()->name + ": " + object->name() + ": " +
                                  component->type().Name() + " saves under its object name, and " +
                                  Quoted(object->name()) +
                                  " is one of the game's own saved keys; rename the object");
                continue;
            }
            const auto key = std::make_pair(component->type().Name(), object->name());
            // The first object in the scene's order owns the pair, and each later one needs the
            // mark. With three objects named "Door" that save through the same component type,
            // marking the second and third is enough.
            auto [it, added] = owners.try_emplace(key, object.get());
            if (added) continue;
            const bool shares = std::any_of(files_.begin(), files_.end(), [&](const auto& file) {
                return file->sharingSaveKeys.contains(object.get());
            });
            if (!shares) {
                errors_.push_back(
                    files_.front()->name + ": " + object->name() + ": " + component->type().Name() +
                    " saves under its object name, and " + Quoted(object->name()) +
                    " is used twice (set \"sharesSaveKeys\": true to share on purpose)");
            }
        }
    }
}

}  // namespace stackfort
