// The single-instance test every back end promises (platform/backend_contract.h):
// another instance's window or claim is seen, none is seen when there is none or
// once it has ended, and a claim taken is the process's own. A typed suite
// instantiated once per back end with its rig (contract_rig.h).
#pragma once

#include <gtest/gtest.h>

namespace tolvi::contract {

constexpr const char* kSaverCaption = "Tolvi_AA";
constexpr const char* kDialogCaption = "Tolviの設定";

template <class Rig>
class InstanceContract : public ::testing::Test {
 protected:
  Rig rig;
};

TYPED_TEST_SUITE_P(InstanceContract);

TYPED_TEST_P(InstanceContract, AnotherInstanceIsSeenByItsCaptionUntilItEnds) {
  EXPECT_FALSE(this->rig.instance_running(kDialogCaption));
  this->rig.start_other_instance(kDialogCaption);
  EXPECT_TRUE(this->rig.instance_running(kDialogCaption));
  EXPECT_FALSE(this->rig.instance_running(kSaverCaption));  // one caption each
  this->rig.end_other_instance();
  EXPECT_FALSE(this->rig.instance_running(kDialogCaption));
}

TYPED_TEST_P(InstanceContract, OurOwnClaimIsNoOtherInstance) {
  EXPECT_TRUE(this->rig.claim_instance(kSaverCaption));
  EXPECT_TRUE(this->rig.claim_instance(kSaverCaption));
  EXPECT_FALSE(this->rig.instance_running(kSaverCaption));
}

REGISTER_TYPED_TEST_SUITE_P(InstanceContract, AnotherInstanceIsSeenByItsCaptionUntilItEnds,
                            OurOwnClaimIsNoOtherInstance);

}  // namespace tolvi::contract
