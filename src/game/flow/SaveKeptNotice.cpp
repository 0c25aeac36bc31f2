/*
 * Decides once, when the card's object starts, whether its notice line shows the name of a save
 * that was set aside or stays hidden. The path comes from the flow manager, which hands it over a
 * single time.
 */
#include "game/flow/SaveKeptNotice.h"

#include <string>

#include "api/logging/Debug.h"
#include "api/objects/GameObject.h"
#include "cilnat/System/IO/Path.h"
#include "game/flow/GameFlowManager.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"

namespace Game
{
void SaveKeptNotice::Start()
{
    if (notice == nullptr)
    {
        TolvaEngine::Debug::LogError(Named(Text::kNoSaveNoticeText));
        return;
    }
    cilnat::Ref<GameFlowManager> flow = GameFlowManager::Instance;
    // Told once: a later visit to the card (a new game) has nothing to say.
    cilnat::Ref<System::String> kept = flow != nullptr ? flow->TakeKeptSavePath() : nullptr;
    // Also the way out when there is no flow manager, so the card works without one.
    if (kept == nullptr)
    {
        notice->get_gameObject()->SetActive(false);
        return;
    }
    // Only the file name is shown, not the folders leading to it.
    const std::string file = System::IO::Path::GetFileName(kept)->ToUtf8();
    notice->set_text(Named((Text::kSaveKeptNoticeOpen + file + Text::kSaveKeptNoticeClose).c_str()));
    notice->get_gameObject()->SetActive(true);
}
} // namespace Game
