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

namespace stackfort {

struct SceneLoader::FileContext {
    std::string name;
    std::map<std::string, GameObject*> objectsByPath;
    std::set<const GameObject*> sharingSaveKeys;
};

namespace {

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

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

// Numbers a float holds: finite, and finite still once narrowed (1e39 is not).
bool IsFloatNumber(const Json& value) {
    if (!value.is_number()) return false;
    const double number = value.get<double>();
    return std::isfinite(number) && std::abs(number) <= static_cast<double>(FLT_MAX);
}

bool IsIntNumber(const Json& value) {
    if (value.is_number_unsigned()) return value.get<uint64_t>() <= INT_MAX;
    const int64_t number = value.get<int64_t>();
    return number >= INT_MIN && number <= INT_MAX;
}

bool IsFloatVector(const Json& value, size_t size) {
    return value.is_array() && value.size() == size &&
           std::all_of(value.begin(), value.end(), [](const Json& n) { return IsFloatNumber(n); });
}

const std::set<std::string> kObjectKeys = {"name",       "active",   "layer",
                                           "position",   "rotation", "scale",
                                           "components", "children", "sharesSaveKeys"};

}  // namespace

// A component read from a file, to validate once every reference of the file is resolved. One
// whose reading failed is not validated: its rules would only repeat the fault.
struct SceneLoader::LoadedComponent {
    Component* component = nullptr;
    FileContext* file = nullptr;
    std::string where;
    bool faulty = false;
};

// Reads the fields of one component, reporting errors with their place.
class SceneLoader::Reader : public FieldReader {
public:
    Reader(SceneLoader& loader, Scene& scene, FileContext& file, std::string where,
           LoadedComponent* loaded = nullptr)
        : loader_(loader), scene_(scene), file_(file), where_(std::move(where)), loaded_(loaded) {}

    void Error(std::string_view message) override { At().Fail(Place(), std::string(message)); }
    void PushPath(std::string_view element) override { path_.emplace_back(element); }
    void PopPath() override { path_.pop_back(); }

    void ResolveObject(DataView ref, std::function<void(GameObject*)> assign) override {
        Defer([at = At(), ref = ref.json(), assign = std::move(assign), place = Place()] {
            std::string error;
            GameObject* found = at.loader->ResolvePath(*at.scene, ref, *at.file, error);
            if (!found) return at.Fail(place, error);
            assign(found);
        });
    }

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
        out.assign(bindings.size(), EventBinding{});
        for (size_t i = 0; i < bindings.size(); ++i) {
            PushPath("[" + std::to_string(i) + "]");
            ReadBinding(bindings[i], dynamicArg, out[i]);
            PopPath();
        }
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

    void Defer(std::function<void()> resolve) {
        loader_.pending_.push_back(PendingRef{std::move(resolve)});
    }

    std::string Place() const {
        std::string place = where_;
        for (size_t i = 0; i < path_.size(); ++i) {
            if (!path_[i].starts_with("[")) place += ".";
            place += path_[i];
        }
        return place;
    }

    void ReadBinding(const Json& binding, ValueKind dynamicArg, EventBinding& out) {
        if (!binding.is_object() || !binding.contains("target") || !binding.contains("operation") ||
            !binding["operation"].is_string()) {
            return Error("a binding needs \"target\" and \"operation\"");
        }
        for (const auto& [key, value] : binding.items()) {
            if (key != "target" && key != "component" && key != "operation" && key != "arg") {
                Error("unknown binding key " + Quoted(key));
            }
        }
        std::string componentName;
        if (binding.contains("component")) {
            if (!binding["component"].is_string()) return Error("\"component\" must be a text");
            componentName = binding["component"].get<std::string>();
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
            Object* target = object;
            const TypeInfo* type = &TypeInfo::Of<GameObject>();
            if (!componentName.empty()) {
                // A component derived from the kind named answers for it, with that kind's
                // operations.
                type = at.loader->registry_.FindKind(componentName);
                target = nullptr;
                for (const auto& component : object->components()) {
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

    static bool ReadArgument(const Site& at, const Json& value, ValueKind kind, Value& out,
                             std::string& error) {
        switch (kind) {
            case ValueKind::Int:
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

void SceneLoader::AddSection(std::string name, SectionReader reader) {
    sections_[std::move(name)] = std::move(reader);
}

void SceneLoader::Error(const std::string& file, const std::string& where,
                        const std::string& message) {
    errors_.push_back(file + ": " + (where.empty() ? "" : where + ": ") + message);
}

bool SceneLoader::ParseJson(const std::string& text, const std::string& fileName, Json& out) {
    try {
        out = Json::parse(text);
        return true;
    } catch (const Json::parse_error& error) {
        errors_.push_back(fileName + ":" + std::to_string(LineOf(text, error.byte)) +
                          ": not valid JSON: " + error.what());
        return false;
    } catch (const Json::exception& error) {
        // A number too large for any floating-point type; the parser gives no place for it.
        errors_.push_back(fileName + ": not valid JSON: " + error.what());
        return false;
    }
}

bool SceneLoader::LoadFile(Scene& scene, const std::filesystem::path& file) {
    std::ifstream input(file, std::ios::binary);
    if (!input) {
        errors_.push_back(file.string() + ": cannot be read");
        return false;
    }
    std::stringstream text;
    text << input.rdbuf();
    return LoadText(scene, text.str(), file.string());
}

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
    if (root.contains("layers")) ReadLayers(scene, root["layers"], fileName);
    for (const auto& [name, reader] : sections_) {
        if (!root.contains(name)) continue;
        reader(scene, root[name], [&, name = name](std::string message) {
            Error(fileName, name, std::move(message));
        });
    }

    files_.push_back(std::make_unique<FileContext>());
    FileContext& context = *files_.back();
    context.name = fileName;
    const Json objects = root.value("objects", Json::array());
    if (!objects.is_array()) {
        Error(fileName, "objects", "expected a list of objects");
    } else {
        for (const auto& object : objects)
            ReadObject(scene, object, nullptr, context, "", false);
    }
    ResolvePending(scene);
    ValidateLoaded(scene);
    CheckSaveKeyNames(scene);
    return errors_.empty();
}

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
    GameObject& object =
        detached ? scene.CreateDetachedObject(name, parent) : scene.CreateObject(name, parent);
    const std::string path = JoinPath(parentPath, name);
    file.objectsByPath.try_emplace(path, &object);
    if (!description.is_object()) return object;

    for (const auto& [key, value] : description.items()) {
        if (!kObjectKeys.contains(key)) Error(file.name, path, "unknown object key " + Quoted(key));
    }
    auto readVector = [&](const char* key, auto apply) {
        if (!description.contains(key)) return;
        const Json& value = description[key];
        if (!IsFloatVector(value, 3)) {
            return Error(file.name, path + "." + key, "expected [x, y, z] of finite numbers");
        }
        apply(glm::vec3(value[0].get<float>(), value[1].get<float>(), value[2].get<float>()));
    };
    readVector("position", [&](glm::vec3 v) { object.transform().SetLocalPosition(v); });
    readVector("rotation",
               [&](glm::vec3 v) { object.transform().SetLocalRotation(math::Euler(v)); });
    readVector("scale", [&](glm::vec3 v) { object.transform().SetLocalScale(v); });

    if (description.contains("active")) {
        if (description["active"].is_boolean()) {
            object.SetActive(description["active"].get<bool>());
        } else {
            Error(file.name, path + ".active", "expected true or false");
        }
    }
    if (description.contains("sharesSaveKeys")) {
        if (!description["sharesSaveKeys"].is_boolean()) {
            Error(file.name, path + ".sharesSaveKeys", "expected true or false");
        } else if (description["sharesSaveKeys"].get<bool>()) {
            file.sharingSaveKeys.insert(&object);
        }
    }
    if (description.contains("layer")) {
        const Json& layer = description["layer"];
        int index = -1;
        if (layer.is_string()) index = scene.LayerIndex(layer.get<std::string>());
        if (layer.is_number_integer()) index = layer.get<int>();
        if (index < 0 || index >= Scene::kMaxLayers) {
            Error(file.name, path + ".layer", "unknown layer " + layer.dump());
        } else {
            object.SetLayer(index);
        }
    }
    if (description.contains("components")) {
        const Json& components = description["components"];
        if (!components.is_array()) {
            Error(file.name, path + ".components", "expected a list of components");
        } else {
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
                ReadObject(scene, child, &object.transform(), file, path, detached);
            }
        }
    }
    return object;
}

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
    loaded_.push_back(std::make_unique<LoadedComponent>(
        LoadedComponent{&component, &file, objectPath + ": " + typeName}));
    Reader reader(*this, object.scene(), file, loaded_.back()->where, loaded_.back().get());
    type->ReadFields(&component, DataView(description), reader);
}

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

GameObject* SceneLoader::LoadTemplate(Scene& scene, const std::string& name) {
    if (auto found = templates_.find(name); found != templates_.end()) return found->second;
    const bool plainName = !name.empty() && name.find_first_of("/\\") == std::string::npos &&
                           name != "." && name != "..";
    if (!plainName) {
        errors_.push_back("template name " + Quoted(name) + " must be a plain file name");
        templates_[name] = nullptr;
        return nullptr;
    }
    const std::filesystem::path path = templatesDirectory_ / (name + ".json");
    std::ifstream input(path, std::ios::binary);
    if (!input) {
        errors_.push_back(path.string() + ": template cannot be read");
        templates_[name] = nullptr;
        return nullptr;
    }
    std::stringstream text;
    text << input.rdbuf();
    Json description;
    if (!ParseJson(text.str(), path.string(), description)) {
        templates_[name] = nullptr;
        return nullptr;
    }
    files_.push_back(std::make_unique<FileContext>());
    FileContext& context = *files_.back();
    context.name = path.string();
    // References are resolved only after a file is read, so a template that refers to itself
    // finds itself here by then.
    GameObject& built = ReadObject(scene, description, nullptr, context, "", true);
    templates_[name] = &built;
    return &built;
}

void SceneLoader::ResolvePending(Scene&) {
    // Resolving may load templates, which add references of their own.
    for (size_t i = 0; i < pending_.size(); ++i) {
        auto resolve = std::move(pending_[i].resolve);
        resolve();
    }
    pending_.clear();
}

void SceneLoader::ValidateLoaded(Scene& scene) {
    for (const auto& loaded : loaded_) {
        if (loaded->faulty) continue;
        Reader reader(*this, scene, *loaded->file, loaded->where);
        loaded->component->type().Validate(loaded->component, reader);
    }
    loaded_.clear();
}

bool SceneLoader::SetField(Component& component, const FieldInfo& field, DataView value) {
    errors_.clear();
    Scene& scene = component.scene();
    FileContext& file = *files_.emplace_back(std::make_unique<FileContext>());
    file.name = "edit";
    for (const auto& object : scene.objects())
        file.objectsByPath.try_emplace(LogSource(*object), object.get());
    const std::string where = LogSource(component.gameObject()) + ": " + component.type().Name();
    const auto apply = [&](DataView from) {
        Reader reader(*this, scene, file, where);
        reader.PushPath(field.name);
        field.read(&component, from, reader);
        reader.PopPath();
        ResolvePending(scene);
    };
    const DataDocument before =
        DataDocument::Write([&](DataWriter& out) { field.write(&component, out); });
    apply(value);
    if (errors_.empty()) {
        Reader reader(*this, scene, file, where);
        component.type().Validate(&component, reader);
    }
    if (errors_.empty()) return true;
    const std::vector<std::string> refused = std::move(errors_);
    apply(before.view());
    errors_ = refused;
    return false;
}

void SceneLoader::CheckSaveKeyNames(const Scene& scene) {
    std::map<std::pair<std::string, std::string>, const GameObject*> owners;
    for (const auto& object : scene.objects()) {
        for (const auto& component : object->components()) {
            if (!component->type().NameIsSaveKey()) continue;
            const auto key = std::make_pair(component->type().Name(), object->name());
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
