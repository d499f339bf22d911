// The lists of enabled components per kind, and the registry Runtime::Reset empties.
#include "engine/core/enabled_list.h"

#include <algorithm>

namespace Engine {
namespace {

// Never freed, like the lists it points to.
std::vector<EnabledComponents*>& AllLists() {
    static auto* lists = new std::vector<EnabledComponents*>();
    return *lists;
}

}  // namespace

EnabledComponents& EnabledComponents::Create() {
    auto* list = new EnabledComponents();
    AllLists().push_back(list);
    return *list;
}

void EnabledComponents::Enter(Component& c) {
    if (c.enabledList_) c.enabledList_->Add(c);
}

void EnabledComponents::Leave(Component& c) {
    if (c.enabledList_) c.enabledList_->Remove(c);
}

void EnabledComponents::ClearAll() {
    // A walk in progress stops at the next member (its size check).
    for (EnabledComponents* list : AllLists()) {
        list->items_.clear();
        list->dead_ = 0;
    }
}

bool EnabledComponents::Contains(const Component& c) const {
    // The slot is checked, not trusted: a member left over from a cleared list is no member.
    return c.enabledSlot_ < items_.size() && items_[c.enabledSlot_] == &c;
}

void EnabledComponents::Add(Component& c) {
    if (Contains(c)) return;
    c.enabledSlot_ = static_cast<std::uint32_t>(items_.size());
    items_.push_back(&c);
}

void EnabledComponents::Remove(Component& c) {
    if (!Contains(c)) return;
    items_[c.enabledSlot_] = nullptr;
    ++dead_;
    // Outside a walk, compact once half the slots are empty: removal stays O(1) on average.
    if (walking_ == 0 && dead_ * 2 >= items_.size()) Compact();
}

void EnabledComponents::Compact() {
    std::erase(items_, nullptr);
    for (std::size_t i = 0; i < items_.size(); ++i) items_[i]->enabledSlot_ = static_cast<std::uint32_t>(i);
    dead_ = 0;
}

}  // namespace Engine
