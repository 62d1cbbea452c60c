// The pin that lets tests choose the ANSI code page without touching the
// process locale or the system's settings.
#include "platform/code_page.h"

namespace orvane::platform {
namespace {

uint32_t PinnedCodePage = kCodePageActive;

}  // namespace

uint32_t AnsiCodePage() { return PinnedCodePage; }

ScopedAnsiCodePage::ScopedAnsiCodePage(uint32_t codePage) : previous_(PinnedCodePage) {
  PinnedCodePage = codePage;
}

ScopedAnsiCodePage::~ScopedAnsiCodePage() { PinnedCodePage = previous_; }

}  // namespace orvane::platform
