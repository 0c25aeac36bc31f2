#include "TestProbes.h"

#include <cstdio>
#include <string>

#include "api/logging/Debug.h"
#include "api/time/Time.h"
#include "cilnat/Registration.h"

namespace TestProbes
{
void ContactProbe::Report(const char* message, Ref<TolvaEngine::Collider2D> other, TolvaEngine::Vector2 relativeVelocity)
{
    const std::string self = get_name()->ToUtf8();
    const std::string otherName = other != nullptr ? other->get_name()->ToUtf8() : std::string("null");
    char line[256];
    snprintf(line, sizeof line, "probe %d %s %s %s %.4f %.4f", TolvaEngine::Time::get_frameCount(), self.c_str(), message,
             otherName.c_str(), double(relativeVelocity.x), double(relativeVelocity.y));
    TolvaEngine::Debug::Log(System::String::New(line));
}

void ContactProbe::ReportCollision(const char* message, Ref<TolvaEngine::Collision2D> collision)
{
    Report(message, collision->get_collider(), collision->get_relativeVelocity());
}

void ContactProbe::OnCollisionEnter2D(Ref<TolvaEngine::Collision2D> collision) { ReportCollision("OnCollisionEnter2D", collision); }
void ContactProbe::OnCollisionStay2D(Ref<TolvaEngine::Collision2D> collision) { ReportCollision("OnCollisionStay2D", collision); }
void ContactProbe::OnCollisionExit2D(Ref<TolvaEngine::Collision2D> collision) { ReportCollision("OnCollisionExit2D", collision); }
void ContactProbe::OnTriggerEnter2D(Ref<TolvaEngine::Collider2D> other) { Report("OnTriggerEnter2D", other, TolvaEngine::Vector2(0.0f, 0.0f)); }
void ContactProbe::OnTriggerStay2D(Ref<TolvaEngine::Collider2D> other) { Report("OnTriggerStay2D", other, TolvaEngine::Vector2(0.0f, 0.0f)); }
void ContactProbe::OnTriggerExit2D(Ref<TolvaEngine::Collider2D> other) { Report("OnTriggerExit2D", other, TolvaEngine::Vector2(0.0f, 0.0f)); }

void RegisterTestProbes(cilnat::ImageBuilder& image) { image.Class<ContactProbe>("", "ContactProbe"); }
} // namespace TestProbes
