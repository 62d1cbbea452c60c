// The line with which both programs' --version ends: who holds the copyright
// and the terms under which the programs may be shared (LICENSE, and in the
// packages doc/copyright and the zips' LICENSE.txt, say the same).
#pragma once

namespace orvane::apps {

inline constexpr char kLicenceNotice[] =
    "Copyright (c) 2026 The Orvane developers; MIT licence: free to use, copy, change and share, "
    "without warranty.";

}  // namespace orvane::apps
