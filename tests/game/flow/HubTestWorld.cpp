/*
 * Builds by hand the objects a hub controller works on and reads back what the controller did to
 * them. A test first creates the flow manager, then calls NewHubScene, then StartHub. NewHubScene
 * keeps the controller's object inactive while its fields are filled and activates it as the last
 * step, so waking finds the references in place. StartHub runs the frame in which Start takes
 * place. The reading helpers work on shared, growing records, so a test notes a record's size
 * before it acts and passes that size back as the mark.
 */
#include "HubTestWorld.h"

#include "api/animation/Animator.h"
#include "api/audio/AudioSource.h"
#include "api/rendering/Renderer.h"
#include "api/transforms/Transform.h"
#include "game/hub/HubItem.h"
#include "objects/managers/TagManager.h"

namespace GameTests
{
namespace
{
using Game::HubController;
using TolvaEngine::GameObject;

// The range goes in before the value, so -20 is measured against -80 to 0 and not against whatever
// range a new slider has. No listener is attached yet, so setting the value runs no handler.
Ref<TolvaEngine::UI::Slider> NewLevelSlider(const Ref<GameObject>& go)
{
    Ref<TolvaEngine::UI::Slider> slider = go->AddComponent<TolvaEngine::UI::Slider>();
    slider->set_minValue(-80.0f);
    slider->set_maxValue(0.0f);
    slider->set_value(-20.0f);
    return slider;
}
} // namespace

void HubTest::SetUp()
{
    FlowTest::SetUp();
    // The base set-up runs first, so the tag is added to the world it has prepared.
    GetTagManager()->RegisterTag(kFirstProjectTagID + 1, "HubItem");
}

Ref<HubController> HubTest::NewHubScene()
{
    auto ui = [this](const char* name) { return NewRectTransform(name)->get_gameObject(); };
    Ref<GameObject> go = NewInactive("HubScreen", 0, Vector3(0, 0, 0));
    go->AddComponent<TolvaEngine::AudioSource>();
    Ref<HubController> hub = go->AddComponent<HubController>();
    hub->currentGroup = HubController::Refs<GameObject>::New(3);
    // An array of length 0, not a null reference: code that walks the groups finds nothing to
    // visit and needs no check.
    hub->groups = HubController::Refs<Game::ItemGroup>::New(0);
    hub->itemNameLabel = ui("ItemName");
    hub->itemNameLabel->AddComponent<TolvaEngine::UI::Text>();
    hub->coinsLabel = ui("Coins");
    hub->coinsLabel->AddComponent<TolvaEngine::UI::Text>()->set_text(Str("0"));
    hub->coinsAnimator = GiveAnimator(hub->coinsLabel);
    hub->guide = NewGameObject("Guide");
    GiveAnimator(hub->guide);
    hub->bubble = NewGameObject("Bubble");
    hub->rack = NewGameObject("Rack");
    Ref<GameObject> popup = ui("Popup");
    // The popup, its text and the first-run hint begin hidden, so a test can see it when the hub
    // shows them.
    popup->SetActive(false);
    GiveAnimator(popup);
    hub->popup = popup->get_transform();
    Ref<GameObject> popupText = ui("PopupText");
    popupText->SetActive(false);
    hub->popupText = popupText->AddComponent<TolvaEngine::UI::Text>();
    hub->popupClip = cilnat::NewObject<TolvaEngine::AudioClip>();
    hub->firstRunHint = NewGameObject("FirstRunHint");
    hub->firstRunHint->SetActive(false);

    hub->shopSlots = HubController::Refs<TolvaEngine::UI::Image>::New(6);
    Ref<TolvaEngine::Sprite> locked = NewSprite();
    for (int32_t i = 0; i < 6; ++i)
    {
        // The joined name is a temporary string that lives until the end of this full expression,
        // so the pointer from c_str() holds for the call but must not be kept.
        Ref<GameObject> slot = ui(("Slot" + std::to_string(i)).c_str());
        Ref<TolvaEngine::UI::Image> image = slot->AddComponent<TolvaEngine::UI::Image>();
        slot->AddComponent<TolvaEngine::UI::Button>();
        // Slot 5, the last of the six, is the one given a sprite at the outset. Slots 0 to 4 get
        // none here, so a sprite found there later was set by the hub.
        if (i == 5)
            image->set_sprite(locked);
        (*hub->shopSlots)[i] = image;
    }
    hub->previewImage = ui("Preview")->AddComponent<TolvaEngine::UI::Image>();
    hub->upgradePreviewImage = ui("UpgradePreview")->AddComponent<TolvaEngine::UI::Image>();
    Ref<GameObject> price = ui("Price");
    hub->priceText = price->AddComponent<TolvaEngine::UI::Text>();
    hub->priceAnimator = GiveAnimator(price);
    hub->buyButton = ui("Buy")->AddComponent<TolvaEngine::UI::Button>();
    hub->soldSprite = NewSprite();
    hub->sparkPrefab = NewInactive("Spark", 0, Vector3(0, 0, 0));
    hub->burstPrefab = NewInactive("Burst", 0, Vector3(0, 0, 0));
    // The list holds the addresses of the hub's fields. A list of the references themselves would
    // copy them, and the new clips would go into the copies, leaving the fields empty.
    for (Ref<TolvaEngine::AudioClip>* clip : {&hub->buyClip, &hub->countClip, &hub->boughtClip, &hub->goClip, &hub->tabClip, &hub->selectClip,
                                              &hub->deniedClip, &hub->toggleClip})
        *clip = cilnat::NewObject<TolvaEngine::AudioClip>();
    hub->tabButtons = HubController::Refs<TolvaEngine::UI::Selectable>::New(4);
    for (int32_t i = 0; i < 4; ++i)
        (*hub->tabButtons)[i] = ui(("Tab" + std::to_string(i)).c_str())->AddComponent<TolvaEngine::UI::Button>();
    hub->tabAnimatorObject = NewGameObject("TabStrip");
    GiveAnimator(hub->tabAnimatorObject);
    hub->stage = NewGameObject("Stage");
    GiveAnimator(hub->stage);

    hub->mixer = cilnat::NewObject<TolvaEngine::Audio::AudioMixer>();
    hub->snapshotA = cilnat::NewObject<TolvaEngine::Audio::AudioMixerSnapshot>();
    hub->snapshotB = cilnat::NewObject<TolvaEngine::Audio::AudioMixerSnapshot>();
    hub->levelLabelA = ui("LevelA")->AddComponent<TolvaEngine::UI::Text>();
    hub->levelLabelB = ui("LevelB")->AddComponent<TolvaEngine::UI::Text>();
    hub->levelSliderA = NewLevelSlider(ui("SliderA"));
    hub->levelSliderB = NewLevelSlider(ui("SliderB"));
    hub->muteToggleA = ui("MuteA")->AddComponent<TolvaEngine::UI::Toggle>();
    hub->muteToggleB = ui("MuteB")->AddComponent<TolvaEngine::UI::Toggle>();
    hub->muteToggleA->set_isOn(false);
    hub->muteToggleB->set_isOn(false);
    using LevelCall = TolvaEngine::Events::EventCallback1<float>;
    using MuteCall = TolvaEngine::Events::EventCallback1<bool>;
    // The handlers are attached after the sliders and toggles have their starting values, so
    // setting those values does not call into a hub that is still being filled.
    hub->levelSliderA->get_onValueChanged()->AddListener(LevelCall::New(hub, &HubController::OnLevelAChanged));
    hub->levelSliderB->get_onValueChanged()->AddListener(LevelCall::New(hub, &HubController::OnLevelBChanged));
    // The toggle event passes a bool that the mute handlers do not take, so a lambda drops it. It
    // captures hub by value because the local variable is gone once this method returns.
    hub->muteToggleA->get_onValueChanged()->AddListener(MuteCall::New([hub](bool) { hub->OnMuteAChanged(); }));
    hub->muteToggleB->get_onValueChanged()->AddListener(MuteCall::New([hub](bool) { hub->OnMuteBChanged(); }));

    hub->areas = HubController::Refs<Game::UnlockableArea>::New(4);
    for (int32_t i = 0; i < 4; ++i)
    {
        // An area is also filled while inactive and then woken by itself, so the four areas are
        // awake before the hub is.
        Ref<GameObject> areaObject = NewInactive(("Area" + std::to_string(i)).c_str(), 0, Vector3(0, 0, 0));
        Ref<Game::UnlockableArea> area = areaObject->AddComponent<Game::UnlockableArea>();
        area->spriteRenderer = areaObject->AddComponent<TolvaEngine::SpriteRenderer>();
        area->gate = areaObject->AddComponent<TolvaEngine::BoxCollider2D>();
        area->openSprite = NewSprite();
        area->progressThreshold = 100;
        area->hub = hub;
        areaObject->SetActive(true);
        (*hub->areas)[i] = area;
    }
    hub->allButtons = HubController::Refs<TolvaEngine::UI::Button>::New(2);
    (*hub->allButtons)[0] = ui("Go")->AddComponent<TolvaEngine::UI::Button>();
    (*hub->allButtons)[1] = ui("NewGame")->AddComponent<TolvaEngine::UI::Button>();
    NewGates();
    // Waking the hub comes after the gates, areas and buttons exist. Moved further up, it would
    // wake a controller with empty fields.
    go->SetActive(true);
    return hub;
}

// NewHubScene leaves the flow field unset, so finding it filled after one frame shows that Start
// has run.
void HubTest::StartHub(const Ref<HubController>& hub)
{
    Step();
    EXPECT_NE(hub->flow.Get(), nullptr) << "started";
}

Ref<TolvaEngine::Sprite> HubTest::SlotSprite(const Ref<HubController>& hub, int32_t slot) { return (*hub->shopSlots)[slot]->get_sprite(); }

bool HubTest::SlotButtonOn(const Ref<HubController>& hub, int32_t slot)
{
    // The button is looked up on the object that carries the slot's image, where NewHubScene adds
    // both.
    return (*hub->shopSlots)[slot]->get_gameObject()->GetComponent<TolvaEngine::UI::Button>()->get_interactable();
}

int32_t HubTest::Hash(const char* state) { return TolvaEngine::Animator::StringToHash(Str(state)); }

// The mark is an index into the record shared by all animators, not into the result. With plays by
// A, B and A on record, a mark of 1 gives A's list one entry, the last. A mark at or past the end
// gives an empty list.
std::vector<int32_t> HubTest::StatesOf(const Ref<TolvaEngine::Animator>& animator, size_t from)
{
    std::vector<int32_t> states;
    for (size_t i = from; i < PlayedStates().size(); ++i)
        if (PlayedStates()[i].animator == animator.Get())
            states.push_back(PlayedStates()[i].stateHash);
    return states;
}

// Unlike StatesOf, this takes sounds from any source, in the order they were played.
std::vector<std::pair<System::Object*, float>> HubTest::SoundsSince(size_t from)
{
    std::vector<std::pair<System::Object*, float>> sounds;
    for (size_t i = from; i < OneShots().size(); ++i)
        sounds.emplace_back(OneShots()[i].clip, OneShots()[i].volumeScale);
    return sounds;
}
} // namespace GameTests
