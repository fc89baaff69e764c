// The stand-ins the program links a node to until the views and the store
// exist: what they note never holds a password.

#include "network/NetworkModeApi.h"
#include "network/NetworkStandIns.h"

#include "tests/network/NetworkTestSupport.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

// The trace text is the values joined by blanks, without the name of the face. Whether a value is
// hidden depends on the face's name: "family" and "s3cret" become "family ***". A face without
// values gives an empty text.
TEST(NetworkFaceTrace, ShowsEveryValueButAPassword) {
  struct TCase {
    TNetworkFace Face;
    std::string Text;
  };
  const TCase cases[] = {
      {{"TCbbGroupAddFace", {"family", "s3cret"}}, "family ***"},
      {{"TCbbGroupSetPasswordFace", {"family", "s3cret"}}, "family ***"},
      {{"TStandardAccountError", {"family", "s3cret"}}, "family ***"},
      {{"TPmGroupAddFace", {"family"}}, "family"},
      {{"TNetworkStatusSetConnectInfoFace", {"B2", "10.0.0.2", "9595", "true", "true"}},
       "B2 10.0.0.2 9595 true true"},
      {{"TConnEditionClearFace", {}}, ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(TNetworkFaceTrace::getTraceText(c.Face), c.Text) << c.Face.Name;
}

// The faces come from the real operations here, so an operation that posted a password in a face
// the trace does not mask would be caught.
TEST(NetworkFaceTrace, TheJoinOfAGroupPostsItsPasswordOnlyWhereTheTraceHidesIt) {
  test::TTestOps ops;
  NetworkModeApi::JoinAGroup(ops.Ops, "family", "s3cret");
  NetworkModeApi::SetPassword(ops.Ops, "family", "n3w");
  NetworkModeApi::AccountNotExist(ops.Ops, "family", "s3cret");
  const auto faces = ops.Outlets.Faces();
  // Without this check the loop would pass even if nothing had been posted.
  ASSERT_FALSE(faces.empty());
  for (const auto &face : faces) {
    const std::string text = TNetworkFaceTrace::getTraceText(face);
    EXPECT_EQ(text.find("s3cret"), std::string::npos) << face.Name;
    EXPECT_EQ(text.find("n3w"), std::string::npos) << face.Name;
  }
}

} // namespace
} // namespace vm
