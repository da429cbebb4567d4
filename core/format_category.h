// The four groups of kinds: what a list row's icon and the selection commands go by.
#pragma once

namespace vantrelo {

enum FormatCategory : int { Graphics = 0, Audio = 1, Video = 2, Other = 3 };

}  // namespace vantrelo
