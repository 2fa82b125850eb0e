-- The modification database, schema version 5. Run once on a new, empty file
-- (scripts/make-mod-database); the core library reads and writes rows but never changes
-- the schema.
--
-- Flags are 'Y' and 'N'. Record identifiers are 32 hexadecimal digits. An empty text in a
-- reference column means "no reference"; the row of MODIFICATIONS with the empty id exists so
-- that such a reference satisfies its foreign key. That row is not data: it is disabled and
-- every select of the programs leaves it out with "id <> ''".
--
-- The table name MODIFICATIONS and the quoted column name "STRUCTURE" are written exactly so:
-- the upgrade from version 4 rewrites the stored CREATE text by them.

create table MODIFICATIONS (
    id text not null primary key,
    primary_name text not null,
    "STRUCTURE" text,
    mw real,
    fmla text,
    mw_delta real,
    fmla_delta text,
    structure_key text,
    structure_key_dform text,
    structure_key_unique_extra text default '-',
    residue_code text not null default ' ',
    terminal_endpoint text not null default ' ',
    uniprot_name text,
    uniprot_name_dform text,
    gpmaw_name text,
    comments text,
    is_local_edit text not null default 'N' check (is_local_edit in ('Y', 'N')),
    is_enabled text not null default 'Y' check (is_enabled in ('Y', 'N'))
);

-- The administration program reads "select * from alt_mod_names" by column position: the
-- first seven columns keep this order.
create table alt_mod_names (
    id text not null primary key,
    alternative_name text not null,
    modification_id text not null references MODIFICATIONS (id),
    transform text,
    comments text,
    is_local_edit text not null default 'N' check (is_local_edit in ('Y', 'N')),
    is_enabled text not null default 'Y' check (is_enabled in ('Y', 'N'))
);

create table uniprot_terminal_names (
    id text not null primary key,
    name text not null,
    terminal_mod_id text not null references MODIFICATIONS (id),
    residue_code text,
    residue_mod_id text references MODIFICATIONS (id),
    residue_transform text,
    comments text,
    is_local_edit text not null default 'N' check (is_local_edit in ('Y', 'N')),
    is_enabled text not null default 'Y' check (is_enabled in ('Y', 'N'))
);

create table database_version (
    version_string text not null
);

-- Column templates of the library's temporary tables; they hold no rows. The name column has
-- no type on purpose: compared with an upper-cased name it then lets SQLite search the
-- indexes on upper(...) below, which a text column would not.
create table xlation_names (
    name
);

create table xlation_ids (
    id text
);

-- Every name by which a text may name a modification, upper-cased, in the namespace of the
-- modification's terminal endpoint (' ' residue, 'n' N-terminal, 'c' C-terminal), with the
-- id of the modification it leads to and where it comes from: 'P' primary name,
-- 'A' alternative name, 'L' and 'D' UniProt names of the L- and D-form, 'G' GPMAW name,
-- 'U' UniProt terminal name (leading to its terminal modification). A view, so that it is
-- current the moment a row of the data tables changes; rows are there whether enabled or
-- not, the loading views decide what is in use.
create view "idx$upper_names" (namespace, upper_name, id_ref, origin) as
    select lower(terminal_endpoint), upper(primary_name), id, 'P'
      from MODIFICATIONS
     where id <> ''
    union all
    select lower(md.terminal_endpoint), upper(amn.alternative_name), md.id, 'A'
      from alt_mod_names amn
           inner join MODIFICATIONS md on md.id = amn.modification_id
     where md.id <> ''
    union all
    select lower(terminal_endpoint), upper(uniprot_name), id, 'L'
      from MODIFICATIONS
     where id <> '' and uniprot_name <> ''
    union all
    select lower(terminal_endpoint), upper(uniprot_name_dform), id, 'D'
      from MODIFICATIONS
     where id <> '' and uniprot_name_dform <> ''
    union all
    select lower(terminal_endpoint), upper(gpmaw_name), id, 'G'
      from MODIFICATIONS
     where id <> '' and gpmaw_name <> ''
    union all
    select lower(md.terminal_endpoint), upper(utn.name), md.id, 'U'
      from uniprot_terminal_names utn
           inner join MODIFICATIONS md on md.id = utn.terminal_mod_id
     where md.id <> '';

-- What the registry fill searches: names (through the view above), ids of the names' rows
-- and structure keys.
create index modifications_upper_primary_name on MODIFICATIONS (upper(primary_name));
create index modifications_upper_uniprot_name on MODIFICATIONS (upper(uniprot_name));
create index modifications_upper_uniprot_name_dform on MODIFICATIONS (upper(uniprot_name_dform));
create index modifications_upper_gpmaw_name on MODIFICATIONS (upper(gpmaw_name));
create index modifications_structure_key on MODIFICATIONS (structure_key, terminal_endpoint);
create index modifications_structure_key_dform on MODIFICATIONS (structure_key_dform);
create index alt_mod_names_upper_name on alt_mod_names (upper(alternative_name));
create index alt_mod_names_modification_id on alt_mod_names (modification_id);
create index uniprot_terminal_names_upper_name on uniprot_terminal_names (upper(name));
create index uniprot_terminal_names_terminal_mod_id on uniprot_terminal_names (terminal_mod_id);
-- What the check of a UniProt terminal name searches: the other names of a terminal
-- modification with the same residue, which a UniProt text would never read.
create index uniprot_terminal_names_meaning
    on uniprot_terminal_names (terminal_mod_id, ifnull(residue_code, ''), ifnull(residue_mod_id, ''));

insert into MODIFICATIONS (id, primary_name, "STRUCTURE", residue_code, terminal_endpoint,
                           is_enabled)
    values ('', '', '', ' ', ' ', 'N');

insert into database_version (version_string) values ('5');
