-- A Cedrilla transfer file: one row per node of the exported branch.
PRAGMA journal_mode = DELETE;
CREATE TABLE Cedrilla32XTPro (
    ParentKeyValue TEXT,
    NodeKeyValue TEXT,
    NodeTitle TEXT,
    NodeTagValue TEXT,
    NodeTextRTFValue TEXT,
    NodeImageValue INTEGER,
    NodeSortValue INTEGER
);
