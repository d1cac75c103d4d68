// Resource ids of the dialog tests: two property pages (a sheet needs templates).
#pragma once

#define IDD_TEST_PAGE_FIRST 300
#define IDD_TEST_PAGE_SECOND 301
