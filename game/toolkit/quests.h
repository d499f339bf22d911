// The quest: the items a play-through works through, in order, drawn from a pool with or
// without repeats. A quest is its own enumerator, so enumerating it consumes it. A quest made
// with an owner ends (advancing fails) once the owner is destroyed.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/core/object.h"
#include "framework/utility/utils.h"

namespace Game {

// Marks quest item types.
class IQuestItem {
public:
    virtual ~IQuestItem() = default;
};

template <class T>
class Quest {
public:
    // A quest over `items` itself (not a copy), before its first item.
    explicit Quest(std::vector<T>& items, Engine::Object* owner = nullptr)
        : items_(std::shared_ptr<void>(), &items), owner_(owner) {}
    // A quest that keeps its own list (the generators' quests).
    explicit Quest(std::shared_ptr<std::vector<T>> items, Engine::Object* owner = nullptr)
        : items_(std::move(items)), owner_(owner) {}

    // The item at the position; throws std::out_of_range before the first or after the last.
    const T& Current() const {
        if (position_ < 0 || static_cast<std::size_t>(position_) >= items_->size())
            throw std::out_of_range("Quest: no current item");
        return (*items_)[static_cast<std::size_t>(position_)];
    }
    // Advances; false after the last item, or once the owner is gone.
    bool MoveNext() {
        if (ownerGone()) return false;
        if (static_cast<std::size_t>(position_ + 1) > items_->size()) return false;
        ++position_;
        return static_cast<std::size_t>(position_) < items_->size();
    }
    void Reset() { position_ = -1; }
    void Dispose() {}
    // The quest's own position: enumerating the result consumes the quest.
    Quest& GetEnumerator() { return *this; }
    [[noreturn]] const T& GetRandomElement() const {
        throw std::logic_error("Quest: GetRandomElement is not implemented");
    }

    std::size_t Count() const { return items_->size(); }
    const std::vector<T>& items() const { return *items_; }

private:
    bool ownerGone() const { return owner_.Id().generation != 0 && !owner_; }
    std::shared_ptr<std::vector<T>> items_;
    Engine::Handle<Engine::Object> owner_;
    int position_ = -1;
};

template <class T>
class RandomQuestGenerator {
public:
    // The pool: a copy of the array, or the given list itself.
    template <std::size_t N>
    explicit RandomQuestGenerator(const T (&items)[N]) : own_(items, items + N), items_(&own_) {}
    explicit RandomQuestGenerator(std::vector<T>& items) : items_(&items) {}

    // A quest of `count` items, each drawn uniformly from the whole pool.
    Quest<T> Generate(Engine::Object* owner = nullptr) {
        return Generate(static_cast<int>(items_->size()), owner);
    }
    Quest<T> Generate(int count, Engine::Object* owner = nullptr) {
        auto list = NewList();
        for (int i = 0; i < count; ++i) list->push_back(Kormo::Utils::GetRandomElement(*items_));
        return Quest<T>(std::move(list), owner);
    }
    // A quest of `count` items, each the first not yet taken from a random start going forward
    // in the pool; past the pool's size the items repeat.
    Quest<T> GenerateUnique(Engine::Object* owner = nullptr) {
        return GenerateUnique(static_cast<int>(items_->size()), owner);
    }
    Quest<T> GenerateUnique(int count, Engine::Object* owner = nullptr) {
        auto list = NewList();
        for (int i = 0; i < count; ++i)
            list->push_back(Kormo::Utils::GetRandomElement(*items_, [&list](const T& item) {
                for (const T& taken : *list)
                    if (taken == item) return false;
                return true;
            }));
        return Quest<T>(std::move(list), owner);
    }

    std::vector<T>& items() { return *items_; }

private:
    std::shared_ptr<std::vector<T>> NewList() const {
        auto list = std::make_shared<std::vector<T>>();
        list->reserve(items_->size());
        return list;
    }
    std::vector<T> own_;
    std::vector<T>* items_;
};

}  // namespace Game
