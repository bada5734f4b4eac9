-- Builds Main.dtc, the trouble-code title database, from generic.tsv.
-- Run by the sqlite3 shell in this folder (see data/CMakeLists.txt).
--
-- The program reads KorvexaDTCs: DTC, Title and six columns that its
-- queries compare with single characters of the VIN (Manufacturer Code,
-- Engine Code, Body Code, Division Code, Year Code, Series). A generic
-- SAE J2012 title holds for every vehicle, so it is stored once and
-- KorvexaDTCs offers it under every manufacturer and engine character:
-- the shortest VIN query (manufacturer and engine), the manufacturer
-- queries and the plain query all find it. Text comparisons ignore case.

CREATE TABLE GenericTitles (
  DTC TEXT NOT NULL COLLATE NOCASE PRIMARY KEY,
  Title TEXT NOT NULL
);

-- Every character a VIN position can hold, and '' for a VIN too short to
-- have that position.
CREATE TABLE VinCharacters (c TEXT NOT NULL COLLATE NOCASE PRIMARY KEY);
INSERT INTO VinCharacters (c) VALUES
  (''), ('0'), ('1'), ('2'), ('3'), ('4'), ('5'), ('6'), ('7'), ('8'), ('9'),
  ('A'), ('B'), ('C'), ('D'), ('E'), ('F'), ('G'), ('H'), ('I'), ('J'), ('K'),
  ('L'), ('M'), ('N'), ('O'), ('P'), ('Q'), ('R'), ('S'), ('T'), ('U'), ('V'),
  ('W'), ('X'), ('Y'), ('Z');

CREATE TEMP TABLE staging (DTC TEXT, Title TEXT);
.mode ascii
.separator "\t" "\n"
.import --skip 1 generic.tsv staging
INSERT INTO GenericTitles (DTC, Title)
  SELECT trim(DTC), trim(Title, ' ' || char(13)) FROM staging WHERE trim(DTC) <> '';

CREATE VIEW KorvexaDTCs AS
  SELECT g.DTC AS DTC,
         g.Title AS Title,
         m.c AS [Manufacturer Code],
         e.c AS [Engine Code],
         '' AS [Body Code],
         '' AS [Division Code],
         '' AS [Year Code],
         '' AS [Series]
  FROM GenericTitles AS g, VinCharacters AS m, VinCharacters AS e;
