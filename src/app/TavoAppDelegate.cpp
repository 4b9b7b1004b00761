/*
 * Steers quit requests with two flags: pending while an answer is awaited, and terminated once the
 * answer was yes.
 */
#include "app/TavoAppDelegate.h"

#include "app/NotificationCenter.h"
#include "app/TavoCommands.h"

namespace tavo {

TavoAppDelegate::TavoAppDelegate(NotificationCenter& notificationCenter, std::function<void()> terminateApplication)
    : center(notificationCenter), terminate(std::move(terminateApplication))
{
}

TavoAppDelegate::TerminateReply TavoAppDelegate::applicationShouldTerminate()
{
    if (terminated)
        return TerminateReply::terminateNow;
    if (pending)
        return TerminateReply::terminateLater; // the alert of the first request answers this one too

    // Set before the post, since an observer may answer inside it and a reply with nothing pending
    // is ignored.
    pending = true;
    if (center.observerCount(TavoCommands::requestTermination) == 0)
    {
        replyToApplicationShouldTerminate(true);
        return TerminateReply::terminateNow;
    }
    center.post(TavoCommands::requestTermination);
    if (terminated)
        return TerminateReply::terminateNow;
    // Neither pending nor terminated here means the answer was no.
    return pending ? TerminateReply::terminateLater : TerminateReply::terminateCancel; // answered inside the post

}

void TavoAppDelegate::replyToApplicationShouldTerminate(bool shouldTerminate)
{
    if (! pending)
        return;
    pending = false;
    if (! shouldTerminate)
        return;
    // Set before the call, so a request made from inside terminate gets terminateNow instead of
    // asking again.
    terminated = true;
    if (terminate)
        terminate();
}

} // namespace tavo
