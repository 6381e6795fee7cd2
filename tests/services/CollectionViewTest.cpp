// A collection listener's view: the whole collection first, then what changed.
#include <gtest/gtest.h>

#include "services/WsDocumentDatabase.hpp"

namespace {

using services::Value;

std::vector<std::string> Ids(const services::QuerySnapshot& s) {
    std::vector<std::string> ids;
    for (const auto& d : s.documents) ids.push_back(d.id + "=" + d.data.dump());
    return ids;
}

struct Step {
    const char* message;
    std::vector<std::string> expected;
};

TEST(CollectionViewTest, AppliesWholeSnapshotsAndChangesInOrder) {
    const Step steps[] = {
        {R"({"docs":[{"id":"b","data":{"n":1},"version":1},{"id":"a","data":{},"version":2}]})",
         {"a={}", "b={\"n\":1}"}},
        {R"({"changes":[{"id":"c","data":{"n":3},"version":3}]})", {"a={}", "b={\"n\":1}", "c={\"n\":3}"}},
        {R"({"changes":[{"id":"b","data":{"n":4},"version":4},{"id":"a","deleted":true,"version":4}]})",
         {"b={\"n\":4}", "c={\"n\":3}"}},
        {R"({"changes":[{"id":"gone","deleted":true,"version":5},{"bad":1},7]})",
         {"b={\"n\":4}", "c={\"n\":3}"}},
        // After a reconnect the whole collection comes again and replaces what was seen.
        {R"({"docs":[{"id":"z","data":{},"version":9}]})", {"z={}"}},
    };
    services::CollectionView view;
    for (const auto& step : steps)
        EXPECT_EQ(Ids(view.Apply(Value::parse(step.message))), step.expected) << step.message;
}

}  // namespace
