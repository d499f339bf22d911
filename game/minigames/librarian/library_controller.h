// The librarian mini-game: visitors (kids of the class other than the player's kid) come one
// after another, return a book, wish for another (a thinking cloud with its cover) and get it
// once the child taps the shelf that holds it; after the last visitor the game goes back to
// the school room.
//
// The controller chains resumable routines on itself; every tween and delayed call it starts
// is owned by its object, and the sounds it started stop when it is destroyed, so leaving the
// scene mid-round leaves nothing running. Scene data that is short of visitors, books,
// shelves or progress items is logged when the controller is created, and the game plays as
// many rounds as the data allows.
#pragma once

#include <string>
#include <vector>

#include "engine/render/sprite_renderer.h"
#include "engine/routine/routine.h"
#include "game/minigames/librarian/character_animation.h"
#include "game/minigames/librarian/library_records.h"
#include "game/minigames/librarian/shelf.h"
#include "game/shell/progress_indicator.h"
#include "game/toolkit/game_path.h"
#include "game/toolkit/sound_components.h"

namespace Game::Librarian {

class LibraryController : public Engine::RoutineHost {
    ENGINE_COMPONENT_NAMED(LibraryController, "Game.Librarian.LibraryController")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // Checks the data, clears the monitor, shuffles the shelves, puts the books on them and
    // draws the wanted books.
    void Awake() override;
    // Shows the progress panel and calls RunGame once it has shown (scaled time).
    void Start() override;
    void OnDestroy() override;

    // Starts the play-through; scene data and Start call it by name.
    void RunGame();
    // The next visitor, or the school room after the last.
    void Next();
    bool IsGameEnd() const { return currentGameLoop == maxGameLoops; }
    // Shows the panel; the seconds its showing takes (0 without a panel).
    float ShowIndicator();
    void ShowVisitor();
    void HideVisitor();

    // The sound names of the game.
    static constexpr std::string_view BOOK_IN = "Lib_book_in";
    static constexpr std::string_view BOOK_TAKE = "Lib_book_take";
    static constexpr std::string_view BOOK_ORDER = "Lib_book_order";
    static constexpr std::string_view BOOK_OUT = "Lib_book_out";

    int maxGameLoops = 3;
    Engine::Handle<TouchShelf> selectShelfStage;
    std::string footsteepsSoundName;
    Librarian librarian;
    std::vector<Visitor> characters;
    Book book;
    Engine::Handle<ProgressIndicator> indicator;
    float joyDelay = 1;
    float visitorEnterTime = 3;
    Engine::Handle<Path> visitorEnterPath;
    float visitorExitTime = 3;
    Engine::Handle<Path> visitorExitPath;
    // Kept in scene data, not read.
    float librarianFlipTime = 0;
    float librarianMoveTime = 0;
    Engine::Handle<Engine::Transform> librarianOnTrolleyPoint;
    Engine::Handle<Engine::Transform> librarianOnTablePoint;
    Engine::Handle<Engine::Transform> bookOnTablePoint;
    Engine::Handle<Engine::SpriteRenderer> bookCoverPC;
    float librarianTakeOffset = 0.25f;
    std::vector<Engine::Handle<Shelf>> shelfs;
    std::vector<BookInfo> books;
    Engine::Handle<SoundBase> happySound;

    // Run time.
    std::vector<BookInfo> targets;
    BookInfo info;
    Engine::Handle<Shelf> target;
    int currentGameLoop = -1;
    std::vector<Visitor> previous;
    Visitor visitor;

private:
    // The rounds the data allows (at most maxGameLoops), each shortage logged.
    int PlayableRounds() const;
    void ClearMonitor();
    void ShowOnMonitor(const std::string& sprite);
    void VisitorEnter();
    // Along `path` over `seconds`: footsteps for that long (real time), the walk clip, a
    // linear path tween; `arrived` runs when the tween ends.
    void Walk(const Engine::Handle<Path>& path, float seconds, std::function<void()> arrived);
    // The book under `parent`, tweened to local zero over `seconds` (0: at once).
    void MoveBook(Engine::Transform* parent, float seconds);
    void PlayEffect(std::string_view name);
    // A clip of the current visitor or of the librarian, looked up at each use (the routines
    // hold no pointer across a wait).
    void Kid(void (CharacterAnimation::*clip)(bool), bool loop);
    void Self(void (PlayerAnimations::*clip)(bool), bool loop);
    Engine::Routine ReturnBook();
    Engine::Routine HandOver();

    bool switched_ = false;
    Kormo::AudioController::Ref footsteps_;
    std::vector<Kormo::AudioController::Ref> effects_;
};

}  // namespace Game::Librarian
