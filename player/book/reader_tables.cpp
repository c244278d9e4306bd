/*
 * Gives each of the four tables its columns once, for windowless readings.
 */
#include "player/book/reader_tables.h"

ReaderTables::ReaderTables() {
  CreateHeadingListColumns(headingList);
  CreateParListColumns(parList);
  CreatePageListColumns(pageList);
  CreateDivListColumns(divList);
}
