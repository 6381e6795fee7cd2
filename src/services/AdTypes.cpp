/*
 * Turns ad formats, errors and response details into text, and builds the error for a request
 * without an ad.
 */
#include "services/AdTypes.hpp"

namespace services {

const char* FormatName(AdFormat format) {
    switch (format) {
        case AdFormat::Banner:
            return "banner";
        case AdFormat::Interstitial:
            return "interstitial";
        case AdFormat::Rewarded:
            return "rewarded";
    }
    // Reached only by a value that is none of the enumerators, since each case returns.
    return "banner";
}

std::string AdError::ToString() const {
    return "Code: " + std::to_string(code) + ", Message: " + message;
}

AdError NoFill(std::string why) {
    return {3, std::move(why)};
}

std::string ResponseInfo::ToString() const {
    return "{ \"Ad System\": \"" + adSystem + "\", \"Creative\": \"" + creativeId +
           "\", \"Ad Unit\": \"" + unit + "\" }";
}

}  // namespace services
