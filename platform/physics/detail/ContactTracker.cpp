#include "platform/physics/detail/ContactTracker.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace stackfort {

namespace {

bool Receives(const GameObject& object) {
    return object.activeInHierarchy() && !object.isDestroying();
}

}  // namespace

ContactTracker::Key ContactTracker::KeyOf(Contact& contact) {
    if (contact.b->creationIndex() < contact.a->creationIndex()) std::swap(contact.a, contact.b);
    return Key{contact.a->creationIndex(), contact.b->creationIndex(), contact.trigger};
}

void ContactTracker::SortUnique(std::vector<Contact>& contacts, std::vector<Pair>& pairs) const {
    pairs.clear();
    for (Contact& contact : contacts) {
        if (contact.a == contact.b) continue;
        const Key key = KeyOf(contact);
        pairs.push_back(Pair{key, contact.a, contact.b, false});
    }
    std::sort(pairs.begin(), pairs.end(),
              [](const Pair& x, const Pair& y) { return x.key < y.key; });
    pairs.erase(std::unique(pairs.begin(), pairs.end(),
                            [](const Pair& x, const Pair& y) { return x.key == y.key; }),
                pairs.end());
}

void ContactTracker::Advance(std::vector<Contact>& contacts) {
    SortUnique(contacts, current_);
    round_.clear();  // the exits first
    enters_.clear();
    stays_.clear();
    // Both lists are sorted: one merge finds what ended, began and went on.
    size_t before = 0;
    for (Pair& pair : current_) {
        while (before < pairs_.size() && pairs_[before].key < pair.key) {
            const Pair& ended = pairs_[before++];
            if (ended.announced) round_.push_back({Phase::Exit, ended.key, ended.a, ended.b});
        }
        if (before < pairs_.size() && pairs_[before].key == pair.key) {
            pair.announced = pairs_[before++].announced;
            stays_.push_back({Phase::Stay, pair.key, pair.a, pair.b});
        } else {
            enters_.push_back({Phase::Enter, pair.key, pair.a, pair.b});
        }
    }
    for (; before < pairs_.size(); ++before) {
        const Pair& ended = pairs_[before];
        if (ended.announced) round_.push_back({Phase::Exit, ended.key, ended.a, ended.b});
    }
    std::swap(pairs_, current_);

    round_.insert(round_.end(), enters_.begin(), enters_.end());
    round_.insert(round_.end(), stays_.begin(), stays_.end());
    Deliver(round_);
}

void ContactTracker::Forget(const Collider& collider) {
    std::vector<Event> exits;
    std::erase_if(pairs_, [&](const Pair& pair) {
        if (pair.a != &collider && pair.b != &collider) return false;
        if (pair.announced) exits.push_back({Phase::Exit, pair.key, pair.a, pair.b});
        return true;
    });
    if (exits.empty()) return;
    if (delivering_ > 0) {
        queued_.insert(queued_.end(), exits.begin(), exits.end());
        return;
    }
    Deliver(exits);
}

void ContactTracker::Drop(const Collider& collider) {
    std::erase_if(pairs_,
                  [&](const Pair& pair) { return pair.a == &collider || pair.b == &collider; });
}

bool ContactTracker::Touching(const Collider& a, const Collider& b) const {
    uint64_t first = a.creationIndex();
    uint64_t second = b.creationIndex();
    if (second < first) std::swap(first, second);
    auto found = std::lower_bound(pairs_.begin(), pairs_.end(), Key{first, second, false},
                                  [](const Pair& pair, const Key& key) { return pair.key < key; });
    return found != pairs_.end() && found->key.first == first && found->key.second == second;
}

ContactTracker::Pair* ContactTracker::Find(const Key& key) {
    auto found = std::lower_bound(pairs_.begin(), pairs_.end(), key,
                                  [](const Pair& pair, const Key& k) { return pair.key < k; });
    return found != pairs_.end() && found->key == key ? &*found : nullptr;
}

void ContactTracker::Deliver(const std::vector<Event>& events) {
    ++delivering_;
    for (const Event& event : events)
        DeliverOne(event);
    // Exits of colliders that left during the round; their callbacks may queue more.
    while (!queued_.empty()) {
        std::vector<Event> queued = std::move(queued_);
        queued_.clear();
        for (const Event& event : queued)
            DeliverOne(event);
    }
    --delivering_;
}

bool ContactTracker::Live(const Collider* collider) {
    return collider && !collider->IsDestroyed();
}

void ContactTracker::DeliverOne(const Event& event) {
    Collider* a = event.a;
    Collider* b = event.b;
    if (!Live(a) || !Live(b)) return;
    if (event.phase != Phase::Exit) {
        // An earlier callback of this round may have ended the pair already.
        Pair* pair = Find(event.key);
        if (!pair) return;
        pair->announced = true;
    }
    NotifySide(*a, *b, event.phase, event.key.trigger);
    // The second side hears of it even when the first side's callback ended the pair: its
    // Exit is queued behind this.
    if (!Live(a) || !Live(b)) return;
    NotifySide(*b, *a, event.phase, event.key.trigger);
}

void ContactTracker::NotifySide(Collider& self, Collider& other, Phase phase, bool trigger) {
    GameObject& own = self.gameObject();
    // Without a parent the collider's body, if any, is on its own object.
    Rigidbody* body = self.transform().parent() ? self.attachedRigidbody() : nullptr;
    NotifyObject(own, other, phase, trigger);
    if (body && &body->gameObject() != &own)
        NotifyObject(body->gameObject(), other, phase, trigger);
}

unsigned ContactTracker::HookOf(Phase phase, bool trigger) {
    switch (phase) {
        case Phase::Enter:
            return trigger ? Component::kTriggerEnterHook : Component::kCollisionEnterHook;
        case Phase::Stay:
            return trigger ? Component::kTriggerStayHook : Component::kCollisionStayHook;
        case Phase::Exit:
            return trigger ? Component::kTriggerExitHook : Component::kCollisionExitHook;
    }
    return 0;
}

// An object whose every component was called once for a hook and reported it unused is not
// visited for it again (until a component is added), so that crowds touching each other do not
// visit all the components of both every step.
void ContactTracker::NotifyObject(GameObject& object, Collider& other, Phase phase, bool trigger) {
    const unsigned hook = HookOf(phase, trigger);
    if (!Receives(object) || object.HookUnused(hook)) return;
    // Components are freed only at the end of the frame, outside any round, so indices stay
    // valid; components added by a callback wait for the next event.
    const auto& components = object.components();
    const size_t count = components.size();
    bool unused = true;
    for (size_t i = 0; i < count && i < components.size(); ++i) {
        Component* component = components[i].get();
        if (component->IsDestroyed() || !component->enabled()) {
            unused = false;  // it may listen once enabled
            continue;
        }
        if (!Receives(object) || other.IsDestroyed()) return;
        switch (phase) {
            case Phase::Enter:
                trigger ? component->OnTriggerEnter(other) : component->OnCollisionEnter(other);
                break;
            case Phase::Stay:
                trigger ? component->OnTriggerStay(other) : component->OnCollisionStay(other);
                break;
            case Phase::Exit:
                trigger ? component->OnTriggerExit(other) : component->OnCollisionExit(other);
                break;
        }
        unused = unused && component->HookUnused(hook);
    }
    if (unused && count == components.size()) object.NoteHookUnused(hook);
}

}  // namespace stackfort
