// The librarian mini-game's flow behind library_controller.h.
#include "game/minigames/librarian/library_controller.h"

#include <algorithm>
#include <string>

#include "engine/anim/invoke.h"
#include "engine/core/log.h"
#include "engine/render/sprite.h"
#include "engine/tween/tween.h"
#include "framework/utility/utils.h"
#include "game/minigames/librarian/character_animation.h"
#include "game/scenes/scenes.h"
#include "game/toolkit/records.h"

namespace Game::Librarian {

namespace {

using Engine::WaitForSeconds;

// Runs a play-through as a chain of steps: Next picks the wanted book and its shelf, VisitorEnter
// walks a kid in, ReturnBook puts the kid's book away and shows the wish, HandOver gives out the
// wanted book, and the end of the exit walk calls Next again. Awake has to come first, since it
// cuts maxGameLoops to what the data allows and fills targets, which Next indexes by
// currentGameLoop. The steps share visitor, info and a single book object that is moved, hidden
// and given new sprites.
std::string Where(const Engine::Component& c) {
    return "LibraryController on '" + c.gameObject()->name() + "'";
}

}  // namespace

void LibraryController::VisitFields(Engine::FieldVisitor& v) {
    v.Field("maxGameLoops", maxGameLoops);
    v.Field("selectShelfStage", selectShelfStage);
    v.Field("footsteepsSoundName", footsteepsSoundName);
    v.RecordList("librarian", OneRecord(librarian));
    v.Field("characters", characters);
    v.RecordList("book", OneRecord(book));
    v.Field("indicator", indicator);
    v.Field("joyDelay", joyDelay);
    v.Field("visitorEnterTime", visitorEnterTime);
    v.Field("visitorEnterPath", visitorEnterPath);
    v.Field("visitorExitTime", visitorExitTime);
    v.Field("visitorExitPath", visitorExitPath);
    v.Field("librarianFlipTime", librarianFlipTime);
    v.Field("librarianMoveTime", librarianMoveTime);
    v.Field("librarianOnTrolleyPoint", librarianOnTrolleyPoint);
    v.Field("librarianOnTablePoint", librarianOnTablePoint);
    v.Field("bookOnTablePoint", bookOnTablePoint);
    v.Field("bookCoverPC", bookCoverPC);
    v.Field("librarianTakeOffset", librarianTakeOffset);
    v.Field("shelfs", shelfs);
    v.Field("books", books);
    v.Field("happySound", happySound);
}

// Starts from maxGameLoops, with a negative value counted as 0, and lets each shortage lower the
// number for the checks after it. With maxGameLoops 3 and two visitors other than the player's
// kid, rounds becomes 2, and an indicator with two items then passes without a message.
int LibraryController::PlayableRounds() const {
    const std::string where = Where(*this);
    int rounds = std::max(maxGameLoops, 0);
    const auto shortOf = [&](int have, const std::string& what) {
        if (have >= rounds) return;
        Engine::Log::Error(where + ": " + std::to_string(have) + " " + what + " for " +
                           std::to_string(rounds) + " rounds; playing " + std::to_string(have));
        rounds = have;
    };
    const CharacterID player = PlayerCharacter::ID();
    const auto visitors = std::count_if(characters.begin(), characters.end(),
                                        [player](const Visitor& v) { return v.id != player && v.go; });
    shortOf(static_cast<int>(visitors), "visitors other than the player's kid");
    // A wanted book is one on a shelf, and the returned book is another one.
    std::vector<BookInfo> distinct;
    for (const BookInfo& b : books)
        if (std::find(distinct.begin(), distinct.end(), b) == distinct.end()) distinct.push_back(b);
    if (distinct.size() < 2) {
        Engine::Log::Error(
            where + ": " + std::to_string(distinct.size()) +
            " different books; a visitor returns one book and asks for another, so no round is played");
        // At 0 the later shortOf calls return at once, since no count is below zero.
        rounds = 0;
    }
    const auto liveShelves =
        std::count_if(shelfs.begin(), shelfs.end(), [](const auto& s) { return bool(s); });
    if (liveShelves < static_cast<long>(books.size()))
        Engine::Log::Error(where + ": " + std::to_string(liveShelves) + " shelves for " +
                           std::to_string(books.size()) +
                           " books; the books without a shelf are never asked for");
    shortOf(static_cast<int>(std::min<std::size_t>(distinct.size(), static_cast<std::size_t>(liveShelves))),
            "different books on shelves");
    if (indicator) shortOf(static_cast<int>(indicator->items.size()), "progress items");
    return rounds;
}

void LibraryController::Awake() {
    maxGameLoops = PlayableRounds();
    ClearMonitor();
    // Lost shelves would be read past below: only live ones take part.
    std::erase_if(shelfs, [](const Engine::Handle<Shelf>& s) { return !s; });
    Kormo::Utils::Shuffle(shelfs, false);
    const std::size_t shelved = std::min(books.size(), shelfs.size());
    // The shelves are shuffled and the books are not, so book i lands on a random shelf. Of 5
    // books on 4 shelves, books 0 to 3 are placed; the last is never asked for, but VisitorEnter
    // may still pick it as the returned one.
    for (std::size_t i = 0; i < shelved; ++i) shelfs[i]->SetBook(books[i]);
    const std::vector<BookInfo> onShelves(books.begin(), books.begin() + static_cast<long>(shelved));
    targets.clear();
    for (int i = 0; i < maxGameLoops; ++i)
        targets.push_back(Kormo::Utils::GetRandomElement(onShelves, [this](const BookInfo& b) {
            return std::find(targets.begin(), targets.end(), b) == targets.end();
        }));
}

void LibraryController::Start() {
    // ShowIndicator runs first, as an argument, and the seconds it returns are the delay before
    // RunGame.
    Engine::Invoke(*this, "RunGame", ShowIndicator());
}

void LibraryController::OnDestroy() {
    if (footsteps_) footsteps_->Stop();
    for (const auto& sound : effects_)
        if (sound) sound->Stop();
    effects_.clear();
    RoutineHost::OnDestroy();
}

float LibraryController::ShowIndicator() {
    return indicator ? indicator->Show() : 0.f;
}

void LibraryController::RunGame() {
    // Next increments before it reads, so -1 makes the first round 0.
    currentGameLoop = -1;
    ClearMonitor();
    Next();
}

void LibraryController::Next() {
    currentGameLoop += 1;
    // With maxGameLoops 3, rounds 0, 1 and 2 are played and the fourth call leaves the scene; with
    // 0 the first call does. switched_ keeps a further call from switching again.
    if (currentGameLoop >= maxGameLoops) {
        if (!switched_) Kormo::SceneLoader::SwitchToScene(Kormo::Scenes::SchoolRoom, -1);
        switched_ = true;
        return;
    }
    info = targets[static_cast<std::size_t>(currentGameLoop)];
    // Cleared first, so a book found on no shelf does not leave the last round's shelf as the
    // target.
    target.Reset();
    for (const auto& s : shelfs)
        if (s && s->Info == info) {
            target = s;
            break;
        }
    VisitorEnter();
}

void LibraryController::ShowVisitor() {
    visitor.Show();
}

void LibraryController::HideVisitor() {
    visitor.Hide();
}

void LibraryController::VisitorEnter() {
    if (visitor.go) HideVisitor();
    const CharacterID player = PlayerCharacter::ID();
    visitor = Kormo::Utils::GetRandomElement(characters, [this, player](const Visitor& v) {
        return v.id != player && v.go && std::find(previous.begin(), previous.end(), v) == previous.end();
    });
    previous.push_back(visitor);
    ShowVisitor();

    // Drawn from all books, shelved or not, except the wanted one, which is why PlayableRounds
    // asks for two different books. The pick is kept only as the renderer's sprite, which
    // ReturnBook later copies to the monitor.
    const BookInfo& returned =
        Kormo::Utils::GetRandomElement(books, [this](const BookInfo& b) { return !(b == info); });
    if (book.renderer) book.renderer->SetSprite(returned.coverRotated);
    MoveBook(visitor.hand.Get(), 0);

    Engine::Handle<LibraryController> self(this);
    // The handle tells the callback whether the controller still exists; ReturnBook starts only
    // while its object is active.
    Walk(visitorEnterPath, visitorEnterTime, [self] {
        if (self && self->gameObject()->activeInHierarchy()) self->StartCoroutine(self->ReturnBook());
    });
}

void LibraryController::Walk(const Engine::Handle<Path>& path, float seconds, std::function<void()> arrived) {
    if (footsteps_) footsteps_->Stop();
    footsteps_ = Kormo::AudioController::PlaySound(footsteepsSoundName, Kormo::StreamGroup::FX, 1, true);
    // The delayed call holds its own reference to this walk's sound, so it can't stop the sound of
    // a later walk, which footsteps_ may hold by then.
    Kormo::AudioController::Ref steps = footsteps_;
    Engine::Tween::DelayedCall(
        seconds,
        [steps] {
            if (steps) steps->Stop();
        },
        true, gameObject());
    Kid(&CharacterAnimation::WalkFoot, true);

    Engine::Transform* mover = visitor.transform.Get();
    if (!mover || !path) {
        Engine::Log::Error(Where(*this) +
                           ": a visitor without a transform or a path to walk; it arrives at once");
        // With no tween to end, this call runs arrived after the same seconds, so the round still
        // goes on.
        Engine::Tween::DelayedCall(seconds, std::move(arrived), false, gameObject());
        return;
    }
    Engine::Tween::Path(mover, path->GetPath(), seconds, path->Type, path->Resolution)
        .SetEase(Engine::Ease::Linear)
        .SetLink(Engine::Handle<Engine::Object>(gameObject()))
        .OnComplete(std::move(arrived));
}

// The parent is set before the move, so local zero means the new parent's own position. Without a
// book transform or a parent the book stays where it is and the caller goes on.
void LibraryController::MoveBook(Engine::Transform* parent, float seconds) {
    Engine::Transform* moved = book.transform.Get();
    if (!moved || !parent) return;
    moved->SetParent(parent, true);
    if (seconds <= 0) {
        moved->SetLocalPosition({});
        return;
    }
    Engine::Tween::LocalMove(moved, {}, seconds)
        .SetEase(Engine::Ease::Linear)
        .SetLink(Engine::Handle<Engine::Object>(gameObject()));
}

void LibraryController::PlayEffect(std::string_view name) {
    // Ended sounds are dropped before the new one is added, so the list doesn't grow with each
    // round.
    std::erase_if(effects_, [](const Kormo::AudioController::Ref& s) { return !s || !s->IsPlaying(); });
    effects_.push_back(Kormo::AudioController::PlaySound(name, Kormo::StreamGroup::FX, 1, false));
}

void LibraryController::ClearMonitor() {
    if (bookCoverPC) bookCoverPC->SetSprite(Engine::Sprite());
}

void LibraryController::ShowOnMonitor(const std::string& sprite) {
    if (bookCoverPC) bookCoverPC->SetSprite(sprite);
}

void LibraryController::Kid(void (CharacterAnimation::*clip)(bool), bool loop) {
    if (CharacterAnimation* kid = visitor.animations.Get()) (kid->*clip)(loop);
}

void LibraryController::Self(void (PlayerAnimations::*clip)(bool), bool loop) {
    if (PlayerAnimations* self = librarian.animations.Get()) (self->*clip)(loop);
}

// The waits of 0.25, 0.5, 0.25, 0.25, 0.125 and 0.5 put the wish in the cloud 1.875 seconds after
// the routine starts. It ends by passing handOver on, and the rest of the round runs in HandOver.
Engine::Routine LibraryController::ReturnBook() {
    Kid(&CharacterAnimation::GetIceCream, false);
    co_yield WaitForSeconds(0.25f);

    Kid(&CharacterAnimation::Idle, true);
    PlayEffect(BOOK_IN);
    // The 0.2-second move ends within the 0.5-second wait, before the librarian reaches for the
    // book.
    MoveBook(bookOnTablePoint.Get(), 0.2f);
    co_yield WaitForSeconds(0.5f);

    co_yield WaitForSeconds(0.25f);
    PlayEffect(BOOK_TAKE);
    Self(&PlayerAnimations::librarian_take, false);
    co_yield WaitForSeconds(0.25f);
    MoveBook(librarian.handRight.Get(), 0.125f);
    co_yield WaitForSeconds(0.125f);
    if (bookCoverPC && book.renderer) bookCoverPC->SetSprite(book.renderer->sprite());
    Self(&PlayerAnimations::doctor_idle, true);
    // The object is only hidden, since HandOver shows it again with another sprite.
    if (book.transform) book.transform->gameObject()->SetActive(false);
    co_yield WaitForSeconds(0.5f);
    ClearMonitor();

    if (visitor.cloud) visitor.cloud->Show(Engine::Sprite::Load(info.cover));
    PlayEffect(BOOK_ORDER);
    Engine::Handle<LibraryController> handle(this);
    const auto handOver = [handle] {
        if (handle && handle->gameObject()->activeInHierarchy()) handle->StartCoroutine(handle->HandOver());
    };
    if (selectShelfStage)
        selectShelfStage->Run(target.Get(), handOver);
    else {
        Engine::Log::Error(Where(*this) + ": no shelf-choice stage; the book is handed over at once");
        handOver();
    }
}

Engine::Routine LibraryController::HandOver() {
    if (visitor.cloud) visitor.cloud->Hide();
    // Changed while the book is still hidden, so it reappears already as the wanted one.
    if (book.renderer) book.renderer->SetSprite(info.coverRotated);

    Self(&PlayerAnimations::librarian_give, false);
    if (book.transform) book.transform->gameObject()->SetActive(true);
    co_yield WaitForSeconds(librarianTakeOffset);

    MoveBook(bookOnTablePoint.Get(), 0.2f);
    // Shorter than the 0.2-second move, so the monitor changes and BOOK_OUT starts about 0.075
    // seconds before the book comes to rest.
    co_yield WaitForSeconds(0.125f);

    ShowOnMonitor(info.coverRotated);
    PlayEffect(BOOK_OUT);
    co_yield WaitForSeconds(1);

    Kid(&CharacterAnimation::GetIceCream, false);
    co_yield WaitForSeconds(0.5f);

    MoveBook(visitor.hand.Get(), 0);
    Kid(&CharacterAnimation::Joy, true);
    Self(&PlayerAnimations::doctor_action, true);
    if (happySound) happySound->Play();
    // currentGameLoop counts from 0, and PlayableRounds keeps it below the number of items: two
    // items allow rounds 0 and 1.
    if (indicator) indicator->Complete(currentGameLoop);
    co_yield WaitForSeconds(joyDelay);

    Engine::Handle<LibraryController> handle(this);
    // The callback gets its own copy and hides that kid before calling Next, where VisitorEnter
    // puts another one in visitor.
    const Visitor leaving = visitor;
    Walk(visitorExitPath, visitorExitTime, [handle, leaving] {
        if (!handle) return;
        if (leaving.go) leaving.go->SetActive(false);
        handle->Next();
    });
    Self(&PlayerAnimations::doctor_idle, true);
    ClearMonitor();
}

}  // namespace Game::Librarian
