#include <gtest/gtest.h>

#include "device/render_state.h"

TEST(FogTable, RampsFromEntry41AndIsFullFrom47) {
    uint8_t table[FOG_TABLE_SIZE];
    build_fog_table(table);
    for (int i = 0; i <= 40; ++i) EXPECT_EQ(table[i], 0) << i;
    const uint8_t ramp[] = {11, 34, 65, 104, 148, 199};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(table[41 + i], ramp[i]) << 41 + i;
    for (int i = 47; i < FOG_TABLE_SIZE; ++i) EXPECT_EQ(table[i], 255) << i;
}
