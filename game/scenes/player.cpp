// The player kid behind player.h.
#include "game/scenes/player.h"

#include "engine/core/log.h"
#include "engine/core/typeregistry.h"

namespace Game {

namespace {

// Scene data names the assets by path; a path that does not load leaves the field empty.
template <class Asset>
void AssetField(Engine::FieldVisitor& v, std::string_view name, std::shared_ptr<const Asset>& asset) {
    // The visitor is shown the current path, or an empty string for no asset, and may replace it.
    std::string path = asset ? asset->path() : std::string();
    const std::string before = path;
    v.Field(name, path);
    // An unchanged path keeps the asset already held, including one made in code that no load
    // could find.
    if (path == before) return;
    asset = path.empty() ? nullptr : Asset::Load(path);
}

}  // namespace

void PlayerCharacter::VisitFields(Engine::FieldVisitor& v) {
    AssetField(v, "selector", selector);
    AssetField(v, "profession", profession);
    v.Field("skeleton", skeleton);
}

void PlayerCharacter::Awake() {
    // SetID only stores the choice, so a kid already created changes its look only when UpdateSkin
    // is called again.
    UpdateSkin();
}

void PlayerCharacter::UpdateSkin() {
    Engine::SkeletonAnimation* kid = skeleton.Get();
    const std::string where = "PlayerCharacter on '" + gameObject()->name() + "'";
    if (!kid) {
        Engine::Log::Warning(where + ": no skeleton to dress");
        return;
    }
    // The rig goes first, so that the skin below is set on the chosen kid's rig and not on the one
    // being replaced.
    ShowChosenKid(*kid, where);
    // Without a table, or with a null profession, the result is empty and the warning below names
    // what was absent.
    const std::optional<std::string> skin =
        selector ? selector->GetSkin(id_, profession.get()) : std::optional<std::string>();
    // An empty skin name in the table counts as no skin at all.
    if (!skin || skin->empty()) {
        Engine::Log::Warning(
            where + ": no skin for the kid " + std::string(CharacterName(id_)) + " and the profession '" +
            (profession ? profession->path() : std::string("none")) + "'" +
            (selector ? "" : " (no skin table)") + "; the current skin '" + kid->skinName() + "' stays");
        return;
    }
    kid->SetSkin(*skin);
    // Comes after SetSkin so that the slots take their setup attachments from the new skin.
    kid->SetSlotsToSetupPose();
}

void PlayerCharacter::ShowChosenKid(Engine::SkeletonAnimation& kid, const std::string& where) {
    const std::string& current = kid.skeletonDataAsset();
    // A skeleton showing a rig from outside the kids' folder is left as it is and only gets the
    // skin.
    if (!current.starts_with(kKidSkeletonFolder)) return;
    // For Cat this gives "Characters/Kids/Cat", so the rig assets must carry the exact names in
    // kCharacterIDValues.
    const std::string wanted = std::string(kKidSkeletonFolder) + std::string(CharacterName(id_));
    // Returning here also spares the running clip a restart.
    if (current == wanted) return;
    // Loaded before the skeleton is touched, so a failure leaves the old rig and its clip running.
    std::shared_ptr<const Engine::SkeletonData> rig = Engine::SkeletonData::Load(wanted);
    if (!rig) {
        Engine::Log::Warning(where + ": no rig '" + wanted + "' for the kid " +
                             std::string(CharacterName(id_)) + "; the rig '" + current + "' stays");
        return;
    }
    // A new rig starts from its setup pose with empty tracks: the clip the scene started goes on.
    const std::shared_ptr<Engine::TrackEntry> playing = kid.GetCurrent(0);
    // The name and loop flag are copied now because the rig change below empties the tracks.
    const std::string clip = playing ? playing->animationName() : std::string();
    const bool loop = playing && playing->loop;
    // The string behind current may belong to the skeleton, so it is not read after this point.
    kid.SetSkeletonData(std::move(rig));
    // Only track 0 is carried over, and its clip begins again from the start. If the new rig lacks
    // a clip of that name, it stays in its setup pose.
    if (!clip.empty() && kid.HasAnimation(clip)) kid.SetAnimation(0, clip, loop);
}

void PlayerAnimations::VisitFields(Engine::FieldVisitor& v) {
    v.Field("skeleton", skeleton);
}

void PlayerAnimations::Set(std::string_view clip, bool loop) {
    // All clips share track 0, so a new one takes the place of the one before.
    if (Engine::SkeletonAnimation* s = skeleton.Get())
        s->SetAnimation(0, clip, loop);
    else
        Engine::Log::Warning("PlayerAnimations on '" + gameObject()->name() +
                             "': no skeleton for the clip '" + std::string(clip) + "'");
}

void PlayerAnimations::RegisterOperations() {
    using Engine::TypeRegistry;
    using P = PlayerAnimations;
    // Each constant serves both as the operation name in scene data and as the clip name on the
    // skeleton, so changing one affects both.
    TypeRegistry::RegisterOperation<P>(УК, &P::ук);
    TypeRegistry::RegisterOperation<P>(TAXI_IDLE, &P::taxi_idle);
    TypeRegistry::RegisterOperation<P>(SPACEMAN_WALK, &P::spaceman_walk);
    TypeRegistry::RegisterOperation<P>(RUN, &P::run);
    TypeRegistry::RegisterOperation<P>(LIBRARIAN_TAKE, &P::librarian_take);
    TypeRegistry::RegisterOperation<P>(LIBRARIAN_GIVE, &P::librarian_give);
    TypeRegistry::RegisterOperation<P>(FIREMAN_RUN, &P::fireman_run);
    TypeRegistry::RegisterOperation<P>(DOCTOR_IDLE, &P::doctor_idle);
    TypeRegistry::RegisterOperation<P>(DOCTOR_ACTION, &P::doctor_action);
    TypeRegistry::RegisterOperation<P>(CLEANER_IDLE_2, &P::cleaner_idle_2);
    TypeRegistry::RegisterOperation<P>(CLEANER_IDLE, &P::cleaner_idle);
    TypeRegistry::RegisterOperation<P>(AVIATOR_IDLE2, &P::aviator_idle2);
    TypeRegistry::RegisterOperation<P>(AVIATOR_IDLE1, &P::aviator_idle1);
    TypeRegistry::RegisterOperation<P>(WALK2, &P::Walk2);
    TypeRegistry::RegisterOperation<P>(WALK, &P::Walk);
    TypeRegistry::RegisterOperation<P>(IDLE1, &P::Idle1);
    TypeRegistry::RegisterOperation<P>(IDLE, &P::Idle);
}

}  // namespace Game
