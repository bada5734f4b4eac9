-- Builds main.kxh, the item help database, from items.tsv.
-- Run by the sqlite3 shell in this folder (see data/CMakeLists.txt).
--
-- The program reads [Korvexa Help]: PID, the item's ParameterCode in decimal
-- as text, and [Scan Tool Definition], the help text shown for it. items.tsv
-- keys each text by the code the control emits for the parameter on the
-- generic link of families 1 and 2 (table 0x01, request kind 1) and for the
-- computed parameters (table 0x00). Family 3 carries the same generic
-- parameters under two other tables: 0x231 over the plain link and 0x33F in
-- command $36, with the same identifier in bits 0-19. Those codes get the
-- same text.

CREATE TABLE [Korvexa Help] (
  PID TEXT NOT NULL PRIMARY KEY,
  [Scan Tool Definition] TEXT
);

CREATE TEMP TABLE staging (PID TEXT, Name TEXT, Definition TEXT);
.mode ascii
.separator "\t" "\n"
.import --skip 1 items.tsv staging

INSERT INTO [Korvexa Help] (PID, [Scan Tool Definition])
  SELECT trim(PID), NULLIF(trim(Definition, ' ' || char(13)), '')
  FROM staging WHERE trim(PID) <> '';

-- Generic codes 0x01100000 to 0x011FFFFF (17825792 to 18874367) again under
-- 0x23100000 (588251136) and 0x33F00000 (871366656).
INSERT INTO [Korvexa Help] (PID, [Scan Tool Definition])
  SELECT CAST(CAST(PID AS INTEGER) - 17825792 + base AS TEXT), [Scan Tool Definition]
  FROM [Korvexa Help], (SELECT 588251136 AS base UNION ALL SELECT 871366656)
  WHERE CAST(PID AS INTEGER) BETWEEN 17825792 AND 18874367;
