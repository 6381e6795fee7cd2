#pragma once
// Characters that do not show but would change how a name reads, as UTF-8.
#include <string>

namespace testsupport {

inline const std::string kZeroWidthSpace = "\xE2\x80\x8B";
inline const std::string kZeroWidthJoiner = "\xE2\x80\x8D";
inline const std::string kByteOrderMark = "\xEF\xBB\xBF";
inline const std::string kWordJoiner = "\xE2\x81\xA0";
inline const std::string kRightToLeftOverride = "\xE2\x80\xAE";
inline const std::string kFirstStrongIsolate = "\xE2\x81\xA8";
inline const std::string kLineSeparator = "\xE2\x80\xA8";
inline const std::string kSoftHyphen = "\xC2\xAD";

}  // namespace testsupport
