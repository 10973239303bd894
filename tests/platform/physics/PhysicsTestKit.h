#pragma once

// Small scene-building helpers and a callback journal shared by the physics tests.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/Scene.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

namespace stackfort::physics_test {

constexpr float kFrame = 1.0f / 60.0f;

// One physics callback as a receiver saw it.
struct Heard {
    std::string receiver;  // the object whose component was called
    std::string phase;     // "TriggerEnter", "CollisionStay", ...
    std::string other;     // the other collider's object
};

// Shared by every ContactLog of a scene, in delivery order.
struct Journal {
    std::vector<Heard> heard;

    // What `receiver` heard about `other`, consecutive repeats (the Stays) folded into one.
    std::vector<std::string> Folded(const std::string& receiver, const std::string& other) const {
        std::vector<std::string> phases;
        for (const Heard& h : heard) {
            if (h.receiver != receiver || h.other != other) continue;
            if (phases.empty() || phases.back() != h.phase) phases.push_back(h.phase);
        }
        return phases;
    }
    int Count(const std::string& receiver, const std::string& phase) const {
        int count = 0;
        for (const Heard& h : heard)
            count += h.receiver == receiver && h.phase == phase;
        return count;
    }
    size_t size() const { return heard.size(); }
};

// Records every physics callback of its object; a hook may act on them.
class ContactLog : public Component {
public:
    static constexpr std::string_view kTypeName = "ContactLog";
    static void Declare(Declaration<ContactLog>&) {}

    Journal* journal = nullptr;
    std::function<void(const std::string& phase, Collider& other)> hook;

    void OnTriggerEnter(Collider& other) override { Hear("TriggerEnter", other); }
    void OnTriggerStay(Collider& other) override { Hear("TriggerStay", other); }
    void OnTriggerExit(Collider& other) override { Hear("TriggerExit", other); }
    void OnCollisionEnter(Collider& other) override { Hear("CollisionEnter", other); }
    void OnCollisionStay(Collider& other) override { Hear("CollisionStay", other); }
    void OnCollisionExit(Collider& other) override { Hear("CollisionExit", other); }
    // A disabled receiver misses callbacks by design: its stories start over.
    void OnDisable() override {
        if (journal) journal->heard.push_back({name(), "Disabled", ""});
    }

private:
    void Hear(const std::string& phase, Collider& other) {
        if (journal) journal->heard.push_back({name(), phase, other.gameObject().name()});
        if (hook) hook(phase, other);
    }
};

// Moves its object by a fixed velocity every frame, as game code moves projectiles and units.
class Mover : public Component {
public:
    static constexpr std::string_view kTypeName = "Mover";
    static void Declare(Declaration<Mover>&) {}

    glm::vec3 velocity{0.0f};
    void Update() override { transform().Translate(velocity * scene().time().deltaTime); }
};

inline ContactLog& Log(GameObject& object, Journal& journal) {
    auto& log = object.AddComponent<ContactLog>();
    log.journal = &journal;
    return log;
}

inline GameObject& Place(Scene& scene, const std::string& name, glm::vec3 position) {
    GameObject& object = scene.CreateObject(name);
    object.transform().SetPosition(position);
    return object;
}

inline BoxCollider& AddBox(GameObject& object, glm::vec3 size, bool trigger = false) {
    auto& box = object.AddComponent<BoxCollider>();
    box.SetSize(size);
    box.SetTrigger(trigger);
    return box;
}

inline SphereCollider& AddSphere(GameObject& object, float radius, bool trigger = false) {
    auto& sphere = object.AddComponent<SphereCollider>();
    sphere.SetRadius(radius);
    sphere.SetTrigger(trigger);
    return sphere;
}

inline Rigidbody& AddBody(GameObject& object, bool kinematic) {
    auto& body = object.AddComponent<Rigidbody>();
    body.SetKinematic(kinematic);
    return body;
}

inline void RunFrames(Scene& scene, int frames) {
    for (int i = 0; i < frames; ++i)
        scene.Step(kFrame);
}

// Every receiver's story of every other collider must read Enter, Stay..., Exit, Enter, ...:
// never two Enters in a row, never an Exit or a Stay without an Enter before it. A receiver that
// was disabled starts its stories over. Replays the journal and keeps what is still open.
class Stories {
public:
    explicit Stories(const Journal& journal) {
        for (const Heard& h : journal.heard) {
            if (!Replay(h)) return;
        }
    }
    ::testing::AssertionResult WellFormed() const {
        if (failure_.empty()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << failure_;
    }
    // "Receiver about Other" for each story that has an Enter without its Exit.
    std::vector<std::string> Open() const {
        std::vector<std::string> open;
        for (const auto& [who, step] : last_) {
            if (step != "Exit") open.push_back(who.first + " about " + who.second);
        }
        return open;
    }

private:
    bool Replay(const Heard& h) {
        if (h.phase == "Disabled") {
            std::erase_if(last_, [&](const auto& entry) {
                return entry.first.first.starts_with(h.receiver + "/");
            });
            return true;
        }
        const std::string kind = h.phase.starts_with("Trigger") ? "Trigger" : "Collision";
        const std::string step = h.phase.substr(kind.size());
        std::string& before = last_[{h.receiver + "/" + kind, h.other}];
        const bool inside = before == "Enter" || before == "Stay";
        if (step == "Enter" && inside) {
            failure_ = h.receiver + " heard a second " + h.phase + " of " + h.other;
            return false;
        }
        if (step != "Enter" && !inside) {
            failure_ = h.receiver + " heard " + h.phase + " of " + h.other + " before Enter";
            return false;
        }
        before = step;
        return true;
    }

    std::map<std::pair<std::string, std::string>, std::string> last_;
    std::string failure_;
};

inline ::testing::AssertionResult WellFormed(const Journal& journal) {
    return Stories(journal).WellFormed();
}

}  // namespace stackfort::physics_test
