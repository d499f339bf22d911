// The plain records of the library scene: a book's two covers, the librarian, a visitor and
// the one book object that travels between hands, desk and visitor. Scene data writes a single
// record field as a list holding that one record (OneRecord), so each record keeps its own
// field declaration.
#pragma once

#include <string>

#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/render/sprite_renderer.h"
#include "game/minigames/librarian/character_animation.h"
#include "game/scenes/player.h"
#include "game/scenes/professions.h"
#include "game/toolkit/tween_presets.h"

namespace Game::Librarian {

// A book of the library, by its two pictures (sprite asset paths). Two books are the same
// book when both covers are.
struct BookInfo {
    // Upright on a shelf or in a thinking cloud.
    std::string cover;
    // Lying flat on the desk or held in a hand.
    std::string coverRotated;

    void VisitFields(Engine::FieldVisitor& v) {
        v.Field("cover", cover);
        v.Field("coverRotated", coverRotated);
    }
    friend bool operator==(const BookInfo&, const BookInfo&) = default;
};

struct Librarian {
    Engine::Handle<Engine::Transform> transform;
    Engine::Handle<PlayerCharacter> character;
    Engine::Handle<PlayerAnimations> animations;
    Engine::Handle<Engine::Transform> handRight;
    Engine::Handle<Engine::Transform> handLeft;

    void VisitFields(Engine::FieldVisitor& v) {
        v.Field("transform", transform);
        v.Field("character", character);
        v.Field("animations", animations);
        v.Field("handRight", handRight);
        v.Field("handLeft", handLeft);
    }
};

struct Visitor {
    Engine::Handle<Engine::GameObject> go;
    Engine::Handle<Engine::Transform> transform;
    CharacterID id = CharacterID::Zumbel;
    Engine::Handle<CharacterAnimation> animations;
    Engine::Handle<Engine::Transform> hand;
    Engine::Handle<ThinkingCloud> cloud;

    void VisitFields(Engine::FieldVisitor& v) {
        v.Field("go", go);
        v.Field("transform", transform);
        v.Field("id", id, kCharacterIDValues, Engine::EnumNumbers::Accepted);
        v.Field("animations", animations);
        v.Field("hand", hand);
        v.Field("cloud", cloud);
    }
    void Show() {
        if (go) go->SetActive(true);
    }
    void Hide() {
        if (go) go->SetActive(false);
    }
    // The same visitor: the same scene object.
    friend bool operator==(const Visitor& a, const Visitor& b) { return a.go == b.go; }
};

struct Book {
    Engine::Handle<Engine::Transform> transform;
    Engine::Handle<Engine::SpriteRenderer> renderer;

    void VisitFields(Engine::FieldVisitor& v) {
        v.Field("transform", transform);
        v.Field("renderer", renderer);
    }
};

}  // namespace Game::Librarian
