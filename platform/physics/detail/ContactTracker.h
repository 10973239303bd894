#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace stackfort {

class Collider;
class GameObject;

// Turns the contacts found by each physics step into enter / stay / exit callbacks for the
// components of both objects, and ends the contacts of colliders that leave the world.
//
// Rules:
// - A pair's first step in contact gives Enter, each further step Stay, the first step apart
//   Exit; a pair never gets two Enters without an Exit between them, nor an Exit without Enter.
// - Each step delivers Exits, then Enters, then Stays, each in order of the pair's colliders'
//   creation.
// - A collider that leaves (disabled, its object deactivated or destroyed) ends its pairs at
//   once: their Exits reach every party whose object is still active and not being destroyed,
//   so the remaining object always hears of it. Leaving during a round of callbacks queues the
//   Exits to the end of that round.
// - Callbacks reach the enabled components of the collider's object and, when its rigid body
//   sits on another object, of that object too; each receives the other collider.
class ContactTracker {
public:
    struct Contact {
        Collider* a;
        Collider* b;
        bool trigger;  // either collider is a trigger
    };

    // This step's contacts, in any order, repeats allowed (reordered here). Delivers the
    // callbacks.
    void Advance(std::vector<Contact>& contacts);
    // Ends every pair of `collider`, delivering the Exits (now, or after the current round).
    void Forget(const Collider& collider);
    // Drops every pair of `collider` without callbacks.
    void Drop(const Collider& collider);
    // Whether the pair was in contact at the last step.
    bool Touching(const Collider& a, const Collider& b) const;
    size_t pairCount() const { return pairs_.size(); }

private:
    enum class Phase { Enter, Stay, Exit };

    struct Key {
        uint64_t first;
        uint64_t second;
        bool trigger;
        auto operator<=>(const Key&) const = default;
    };
    struct Pair {
        Key key;
        Collider* a;  // the earlier created
        Collider* b;
        bool announced;  // its Enter has gone out, so its end owes an Exit
    };
    // Plain pointers, not references that follow their targets' lives: an event lives within
    // one delivery, and components are freed only at the end of the frame, outside any, so
    // their memory outlasts it and their life tokens tell the destroyed ones.
    struct Event {
        Phase phase;
        Key key;
        Collider* a;
        Collider* b;
    };

    static Key KeyOf(Contact& contact);
    static bool Live(const Collider* collider);
    void SortUnique(std::vector<Contact>& contacts, std::vector<Pair>& pairs) const;
    void Deliver(const std::vector<Event>& events);
    void DeliverOne(const Event& event);
    Pair* Find(const Key& key);
    static void NotifySide(Collider& self, Collider& other, Phase phase, bool trigger);
    static void NotifyObject(GameObject& object, Collider& other, Phase phase, bool trigger);
    static unsigned HookOf(Phase phase, bool trigger);

    std::vector<Pair> pairs_;  // in contact after the last step, sorted by key
    std::vector<Event> queued_;
    // Kept from step to step for their room.
    std::vector<Pair> current_;
    std::vector<Event> round_;
    std::vector<Event> enters_;
    std::vector<Event> stays_;
    int delivering_ = 0;
};

}  // namespace stackfort
