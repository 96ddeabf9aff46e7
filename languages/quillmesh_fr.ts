<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>KActionList</name>
    <message>
        <source>Quit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>Open ${PRODUCTNAME}</source>
        <translation>Ouvrir ${PRODUCTNAME}</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Se déconnecter</translation>
    </message>
</context>
<context>
    <name>KNetwork</name>
    <message>
        <source>Do you want to download %1 from %2 ?</source>
        <translation>Voulez-vous télécharger %1 depuis %2 ?</translation>
    </message>
    <message>
        <source>Do you want to invite %1 with this message:&lt;br&gt;%2 ?</source>
        <translation>Voulez-vous inviter %1 avec ce message :&lt;br&gt;%2 ?</translation>
    </message>
    <message>
        <source>Do you want to invite %1 ?</source>
        <translation>Voulez-vous inviter %1 ?</translation>
    </message>
    <message>
        <source>${FULLPRODUCTNAME}</source>
        <translation>${FULLPRODUCTNAME}</translation>
    </message>
</context>
<context>
    <name>KTranslator</name>
    <message>
        <source>system</source>
        <translation>french</translation>
    </message>
    <message>
        <source>System</source>
        <translation>Français</translation>
    </message>
    <message>
        <source>Translator</source>
        <translation>X</translation>
    </message>
    <message>
        <source>en</source>
        <translation>fr</translation>
    </message>
    <message>
        <source>Translated by %1</source>
        <translation>Traduit par %1</translation>
    </message>
</context>
<context>
    <name>WError</name>
    <message>
        <source>Invalid password</source>
        <translation>Mot de passe invalide</translation>
    </message>
    <message>
        <source>The password is wrong</source>
        <translation>Le mot de passe est incorrect</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Avatar is too large</source>
        <translation>L&apos;avatar est trop grand</translation>
    </message>
</context>
<context>
    <name>WGroupBox</name>
    <message>
        <source>Visible to: Nobody</source>
        <translation>Visible par : personne</translation>
    </message>
    <message>
        <source>Visible to: My users</source>
        <translation>Visible par : mes utilisateurs</translation>
    </message>
    <message>
        <source>Visible to: All</source>
        <translation>Visible par : tous</translation>
    </message>
</context>
<context>
    <name>WLineEdit</name>
    <message>
        <source>Search</source>
        <translation>Rechercher</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Effacer</translation>
    </message>
</context>
<context>
    <name>WOpenNetwork</name>
    <message>
        <source>Connection</source>
        <translation>Connexion</translation>
    </message>
    <message>
        <source>Enter your username and password</source>
        <translation>Saisissez votre nom d&apos;utilisateur et votre mot de passe</translation>
    </message>
    <message>
        <source>&lt;span style=&apos;font-weight:bold&apos;&gt;Username&lt;/span&gt;</source>
        <translation>&lt;span style=&apos;font-weight:bold&apos;&gt;Nom d&apos;utilisateur&lt;/span&gt;</translation>
    </message>
    <message>
        <source>&lt;span style=&apos;font-weight:bold&apos;&gt;Password&lt;/span&gt;</source>
        <translation>&lt;span style=&apos;font-weight:bold&apos;&gt;Mot de passe&lt;/span&gt;</translation>
    </message>
</context>
<context>
    <name>WQuestion</name>
    <message>
        <source>Are you sure ?</source>
        <translation>Êtes-vous sûr ?</translation>
    </message>
    <message>
        <source>Please confirm</source>
        <translation>Veuillez confirmer</translation>
    </message>
</context>
<context>
    <name>WRequestPassword</name>
    <message>
        <source>Authentification</source>
        <translation>Authentification</translation>
    </message>
    <message>
        <source>Enter password</source>
        <translation>Saisissez le mot de passe</translation>
    </message>
    <message>
        <source>%1 is protected by password. You must know it.</source>
        <translation>%1 est protégé par un mot de passe. Vous devez le connaître.</translation>
    </message>
    <message>
        <source>The password you have entered for %1 is wrong. Please fix it.</source>
        <translation>Le mot de passe saisi pour %1 est incorrect. Veuillez le corriger.</translation>
    </message>
    <message>
        <source>Save password</source>
        <translation>Enregistrer le mot de passe</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Mot de passe :</translation>
    </message>
</context>
<context>
    <name>WView</name>
    <message>
        <source>Display</source>
        <translation>Affichage</translation>
    </message>
    <message>
        <source>Large icons</source>
        <translation>Grandes icônes</translation>
    </message>
    <message>
        <source>Small icons</source>
        <translation>Petites icônes</translation>
    </message>
    <message>
        <source>List</source>
        <translation>Liste</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Détails</translation>
    </message>
</context>
<context>
    <name>WWizard</name>
    <message>
        <source>&lt; &amp;Back</source>
        <translation>&lt; &amp;Précédent</translation>
    </message>
    <message>
        <source>&amp;Next &gt;</source>
        <translation>&amp;Suivant &gt;</translation>
    </message>
    <message>
        <source>&amp;Finish</source>
        <translation>&amp;Terminer</translation>
    </message>
    <message>
        <source>Please wait</source>
        <translation>Veuillez patienter</translation>
    </message>
</context>
</TS>
