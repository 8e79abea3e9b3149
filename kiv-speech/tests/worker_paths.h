#pragma once
// Where the tests find the built kiv-transcribe, the stand-in speech engine
// and the grammar its model files name.

#include <filesystem>
#include <string>

namespace kiv::speech::testing {

inline const std::string kWorker = std::string(KIV_BUILD_DIR) + "/transcribe-worker/kiv-transcribe";
inline const std::string kEngineDir = std::string(KIV_BUILD_DIR) + "/testkit/speech_engine/engine";
// The source tree's root is three folders above this module's test data.
inline const std::string kGrammar =
    (std::filesystem::path(KIV_TEST_DATA).parent_path().parent_path().parent_path() /
     "testkit/speech_fixtures/sentences.jsgf")
        .string();

}  // namespace kiv::speech::testing
