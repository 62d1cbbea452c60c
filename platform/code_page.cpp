// The pin that lets tests choose the ANSI code page without touching the
// process locale or the system's settings.
#include "platform/code_page.h"

namespace orvane::platform {
namespace {

uint32_t pinnedCodePage = kCodePageActive;

}  // namespace

uint32_t AnsiCodePage() { return pinnedCodePage; }

ScopedAnsiCodePage::ScopedAnsiCodePage(uint32_t codePage) : previous_(pinnedCodePage) {
  pinnedCodePage = codePage;
}

ScopedAnsiCodePage::~ScopedAnsiCodePage() { pinnedCodePage = previous_; }

}  // namespace orvane::platform
