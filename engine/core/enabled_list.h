// One list of the enabled components of a kind, kept by the core's activation path.
//
// A kind opts in once, by deriving from EnabledKind<Self> instead of Component, and
// writes no OnEnable or OnDisable for the list:
//
//     class AudioSource : public EnabledKind<AudioSource> { ... };
//     AudioSource::ForEachEnabled([](AudioSource& s) { s.Mix(); });
//
// Membership: a component joins its kind's list just before its OnEnable runs and leaves
// it just before its OnDisable runs; one freed without OnDisable leaves as it goes, and
// Runtime::Reset empties every list. Subclasses of a kind share its list; a class belongs
// to one kind.
//
// Order: the order the members were enabled, oldest first; one enabled again goes to the
// end. Removal keeps the order of the others. A kind that needs another order sorts a
// CopyEnabled copy, as Camera::allCameras does by depth.
//
// Walks (ForEachEnabled, LastEnabled, CopyEnabled) visit members that are active and
// enabled when the walk reaches them, so a member whose object is being deactivated is
// skipped before its OnDisable runs. Callbacks may enable, disable or destroy components
// of the kind during a walk, and walks may nest:
// - a member that leaves before the walk reaches it is not visited;
// - a component that joins during the walk is not visited by that walk (it is at the end,
//   beyond where the walk stops), also one that left and joined again;
// - members already visited are not visited again.
// A walk allocates nothing; joining grows the list's storage only past its largest size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/object.h"

namespace Engine {

// The type-erased list behind EnabledKind. Only the core's activation path and
// EnabledKind reach it.
class EnabledComponents {
public:
    EnabledComponents(const EnabledComponents&) = delete;
    EnabledComponents& operator=(const EnabledComponents&) = delete;

private:
    friend class World;
    template <class>
    friend class EnabledKind;

    EnabledComponents() = default;
    // Each kind's list; never freed, so that components freed during static destruction
    // can still leave it.
    static EnabledComponents& Create();
    // `c` joins (or leaves) its kind's list, if its kind has one; doing it twice is harmless.
    static void Enter(Component& c);
    static void Leave(Component& c);
    // Empties every kind's list (Runtime::Reset).
    static void ClearAll();
    // Makes `c` one of the list's kind (EnabledKind's constructor).
    static void Bind(Component& c, EnabledComponents& list) { c.enabledList_ = &list; }

    // Members, oldest first (or newest first), as the header comment says; `fn(Component&)`
    // returns true to stop the walk.
    template <class F>
    void Walk(F&& fn, bool newestFirst = false);

    bool Contains(const Component& c) const;
    std::size_t Members() const { return items_.size() - dead_; }
    void Add(Component& c);
    void Remove(Component& c);
    void Compact();

    // Members in enable order; null where one left (compacted once no walk is running).
    std::vector<Component*> items_;
    std::size_t dead_ = 0;
    int walking_ = 0;
};

template <class Kind>
class EnabledKind : public Component {
public:
    // Calls fn(Kind&) for each active, enabled member, oldest first.
    template <class F>
    static void ForEachEnabled(F&& fn) {
        List().Walk([&](Component& c) {
            fn(static_cast<Kind&>(c));
            return false;
        });
    }
    // The most recently enabled active, enabled member for which pred(Kind&) holds; null
    // when there is none.
    template <class P>
    static Kind* LastEnabled(P&& pred) {
        Kind* found = nullptr;
        List().Walk(
            [&](Component& c) {
                if (!pred(static_cast<Kind&>(c))) return false;
                found = static_cast<Kind*>(&c);
                return true;
            },
            true);
        return found;
    }
    // Replaces what `out` holds with the active, enabled members, oldest first, keeping
    // its storage (for callers that sort them).
    static void CopyEnabled(std::vector<Kind*>& out) {
        out.clear();
        ForEachEnabled([&](Kind& k) { out.push_back(&k); });
    }
    // False when no component of the kind is enabled anywhere: lets a search of an
    // object's family for one be skipped (true may still find none active).
    static bool AnyEnabled() { return List().Members() > 0; }

protected:
    EnabledKind() { EnabledComponents::Bind(*this, List()); }
    ~EnabledKind() override { EnabledComponents::Leave(*this); }

private:
    static EnabledComponents& List() {
        static EnabledComponents& list = EnabledComponents::Create();
        return list;
    }
};

template <class F>
void EnabledComponents::Walk(F&& fn, bool newestFirst) {
    struct Guard {
        EnabledComponents& list;
        ~Guard() {
            if (--list.walking_ == 0 && list.dead_ > 0) list.Compact();
        }
    } guard{*this};
    ++walking_;
    // Those that join during the walk land past `end`; the size check covers a Clear.
    const std::size_t end = items_.size();
    for (std::size_t n = 0; n < end; ++n) {
        const std::size_t i = newestFirst ? end - 1 - n : n;
        if (i >= items_.size()) continue;
        Component* c = items_[i];
        if (c && c->isActiveAndEnabled() && fn(*c)) return;
    }
}

}  // namespace Engine
